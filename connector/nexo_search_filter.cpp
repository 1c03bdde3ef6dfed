/*
 * Reads a listing's filter and its options from JSON, working out from the option ids whether
 * several can be chosen at once.
 */
#include "nexo_search_filter.h"

#include "nexo_json_read.h"

#include <QJsonArray>

namespace vel::nexo {

namespace {

filter_option parse_option(const QJsonObject& o)
{
    filter_option option;
    option.id = json_read::text(o, "id");
    option.name = json_read::text(o, "name");
    option.is_active = json_read::flag(o, "isActive");
    const QJsonValue count = o.value(QLatin1String("count"));
    // Keeps a count of 0 apart from a missing or non-numeric one, which becomes -1.
    option.count = count.isDouble() ? count.toInt(0) : -1;
    return option;
}

} // namespace

search_filter parse_filter(const QJsonObject& o)
{
    search_filter filter;
    filter.id = json_read::text(o, "id");
    filter.name = json_read::text(o, "name");
    const QJsonArray options = o.value(QLatin1String("options")).toArray();
    // Starts true if there are options; the first id without the prefix makes it false for good,
    // so "multi$a" and "b" give false.
    filter.multi_choice = !options.isEmpty();
    for (const QJsonValue& v : options) {
        filter.options.append(parse_option(v.toObject()));
        if (filter.multi_choice)
            filter.multi_choice = filter.options.last().id.startsWith(QLatin1String("multi$"));
    }
    return filter;
}

} // namespace vel::nexo
