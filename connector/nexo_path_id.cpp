#include "nexo_path_id.h"

#include <QStringList>
#include <QUrl>

namespace vel::nexo {

QString encode_path_id(const QString& id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

bool path_id_is_safe(const QString& id)
{
    if (id.isEmpty())
        return false;
    // ".." is what the service refuses; "." is refused too, since URL
    // normalisation would drop it and name the parent instead.
    for (const QString& part : id.split(QLatin1Char('/'), Qt::KeepEmptyParts))
        if (part == QLatin1String("..") || part == QLatin1String("."))
            return false;
    return true;
}

} // namespace vel::nexo
