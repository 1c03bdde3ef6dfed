/*
 * Copies one listing reply into the handle's lists, total and cursor. Keys that are missing or of
 * another type read as empty arrays, so such a reply adds nothing and raises no error.
 */
#include "nexo_listing_page.h"

#include "nexo_handle.h"
#include "nexo_token.h"

#include <QJsonArray>

namespace vel::nexo {

void parse_listing_into(handle* h, const QJsonObject& reply, bool append)
{
    if (!append) {
        h->assets.clear();
        h->folders.clear();
        h->search_filters.clear();
        for (const QJsonValue& v : reply.value(QLatin1String("folders")).toArray())
            h->folders.append(parse_folder(v.toObject()));
        for (const QJsonValue& v : reply.value(QLatin1String("filters")).toArray())
            h->search_filters.append(parse_filter(v.toObject()));
    }
    for (const QJsonValue& v : reply.value(QLatin1String("assets")).toArray())
        h->assets.append(parse_asset(v.toObject()));
    // A page without the count keeps the total of an earlier page.
    if (reply.contains(QLatin1String("totalAssetsCount")))
        h->total_assets = reply.value(QLatin1String("totalAssetsCount")).toInt(0);
    const QJsonValue more = reply.value(QLatin1String("more"));
    // A missing or null value means there is no further page.
    if (more.isUndefined() || more.isNull())
        h->cursor.reset();
    else
        h->cursor = json_more_to_string(more);
}

} // namespace vel::nexo
