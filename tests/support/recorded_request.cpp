/*
 * Interprets the raw parts of a recorded request on demand: the target is split at its first '?',
 * and header lookups walk the list in order.
 */
#include "recorded_request.h"

#include <QUrl>

namespace bl::test {

QString recorded_request::path() const
{
    // Split before decoding, so that an encoded "%3F" in the path is not taken for the start of
    // the query: "/a%3Fb?x=1" gives "/a?b".
    const qsizetype query_start = target.indexOf('?');
    return QUrl::fromPercentEncoding(query_start < 0 ? target : target.left(query_start));
}

QUrlQuery recorded_request::query() const
{
    const qsizetype query_start = target.indexOf('?');
    if (query_start < 0)
        return {};
    return QUrlQuery(QString::fromUtf8(target.mid(query_start + 1)));
}

QByteArray recorded_request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool recorded_request::has_header(const QByteArray& name) const
{
    return header_count(name) > 0;
}

int recorded_request::header_count(const QByteArray& name) const
{
    int count = 0;
    for (const auto& entry : headers)
        count += entry.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

} // namespace bl::test
