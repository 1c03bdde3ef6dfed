/*
 * Encodes query items so that separators stay unambiguous: "a b" with "c&d" becomes "a%20b=c%26d".
 */
#include "nexo_request_spec.h"

#include <QUrl>

namespace vel::nexo {

void query_items::add(const QString& key, const QString& value)
{
    items_.append(QString::fromLatin1(QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value)));
}

} // namespace vel::nexo
