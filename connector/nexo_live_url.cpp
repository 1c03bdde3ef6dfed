/*
 * Chooses the service root anew at each call; an empty stored value counts as unset.
 */
#include "nexo_live_url.h"

#include "nexo_client.h"

#include <QSettings>

namespace vel::nexo {

QString configured_live_url()
{
    const QString url = QSettings().value(QLatin1String(live_url_settings_key)).toString();
    return url.isEmpty() ? client::default_live_url : url;
}

} // namespace vel::nexo
