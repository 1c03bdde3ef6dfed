// The account service's update feed: the feed entries and the decision on the
// running version. A decision never offers a version that is not newer, nor a
// locked or unavailable one, and never offers anything while locked.
#include "fuzz_support.h"

#include "account/myvel_api.h"
#include "account/update_decision.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    using myvel::myvel_api;
    using myvel::update_decision;
    const QJsonDocument document = QJsonDocument::fromJson(bl::fuzz::bytes_of(data, size));
    const myvel_api::UpdateResult feed = myvel_api::parse_update_feed(document.object());
    for (const QString& running : {QStringLiteral("1.9.5"), QStringLiteral("0"), QStringLiteral("2147483647.1")}) {
        const update_decision decision = update_decision::from(running, feed);
        BL_FUZZ_CHECK(!(decision.locked && decision.has_offer), running);
        if (!decision.has_offer)
            continue;
        BL_FUZZ_CHECK(update_decision::compare_versions(decision.offered_version, running) > 0,
                      decision.offered_version);
        bool listed = false;
        for (const auto& entry : feed.versions)
            listed = listed || (entry.version == decision.offered_version && !entry.locked && entry.available);
        BL_FUZZ_CHECK(listed, decision.offered_version);
    }
    for (const auto& entry : feed.versions)
        BL_FUZZ_CHECK(update_decision::compare_versions(entry.version, entry.version) == 0, entry.version);
    return 0;
}
