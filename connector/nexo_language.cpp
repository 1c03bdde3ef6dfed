#include "nexo_language.h"

#if __has_include("vel/language.h")
#include "vel/language.h"
#else
#include <QSettings>
#endif

namespace vel::nexo {

QString interface_language()
{
#if __has_include("vel/language.h")
    return vel::get_language_suffix(QStringLiteral("lang"));
#else
    // Until the toolkit's language helper is merged: the setting, else English.
    const QString stored = QSettings().value(QStringLiteral("lang")).toString();
    return stored.isEmpty() ? QStringLiteral("en") : stored;
#endif
}

} // namespace vel::nexo
