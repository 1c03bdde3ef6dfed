// The relay's "/token-info" reply: the envelope and field checks, then the counts and prices.
#include "fuzz_support.h"

#include "ai/token_info_reply.h"

// The parsed values are dropped and compared with nothing; the point is that parsing survives
// whatever reply passes the checks.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    using namespace vel::api_proxy;
    const auto result = vel::json_utils::check_base_derived_object_reply(bl::fuzz::bytes_of(data, size),
                                                                         token_info_reply::fields());
    if (!result.ok || !result.envelope_ok)
        return 0;
    token_info_reply::integer(result.object.value("token_used"));
    token_info_reply::integer(result.object.value("token_limit"));
    QMap<QString, usage_price> prices;
    // A price field that is missing or not an object becomes an empty object here, so the merge
    // also runs with no entries.
    token_info_reply::merge_prices(result.object.value("price_information").toObject(), prices);
    return 0;
}
