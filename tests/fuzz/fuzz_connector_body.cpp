// Connector reply bodies: error bodies, listing pages and the records in them
// (assets, folders, filters, providers, the user profile). The first byte picks
// the HTTP status the body came with.
#include "fuzz_support.h"

#include "connector/nexo_asset.h"
#include "connector/nexo_error_info.h"
#include "connector/nexo_folder.h"
#include "connector/nexo_handle.h"
#include "connector/nexo_listing_page.h"
#include "connector/nexo_path_id.h"
#include "connector/nexo_provider.h"
#include "connector/nexo_search_filter.h"
#include "connector/nexo_user_profile.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    using namespace vel::nexo;
    if (size < 1)
        return 0;
    static const int statuses[] = {0, 200, 204, 400, 401, 403, 404, 409, 429, 500, 502, 503};
    const int status = statuses[data[0] % (sizeof statuses / sizeof *statuses)];
    const QByteArray body = bl::fuzz::bytes_of(data + 1, size - 1);
    parse_error_body(body, status);

    const QJsonObject object = QJsonDocument::fromJson(body).object();
    if (object.isEmpty())
        return 0;
    parse_asset(object);
    parse_folder(object);
    parse_provider(object);
    parse_user_profile(object);
    parse_filter(object);
    for (const QJsonValue& value : object.value("providers").toArray())
        parse_provider(value.toObject());
    handle page;
    parse_listing_into(&page, object, false);
    parse_listing_into(&page, object, true);
    for (const folder& f : page.folders) {
        if (path_id_is_safe(f.id))
            encode_path_id(f.id);
    }
    return 0;
}
