/*
 * Reads the update feed in one pass and decides whether the running version is locked or which
 * newer version to offer. A lock on the running version overrides any offer found.
 */
#include "update_decision.h"

namespace myvel {

// Empty parts are dropped and unreadable ones become 0: "1..2" gives 1, 2 and "2.x.1" gives 2, 0,
// 1.
QList<int> update_decision::version_parts(const QString& version)
{
    QList<int> parts;
    const QStringList texts = version.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (const QString& text : texts) {
        bool ok = false;
        const int value = text.toInt(&ok, 10);
        parts.append(ok ? value : 0);
    }
    return parts;
}

// Parts compare as numbers, so 1.10 is newer than 1.9, and 1.2 equals 1.2.0.
int update_decision::compare_versions(const QString& a, const QString& b)
{
    const QList<int> left = version_parts(a);
    const QList<int> right = version_parts(b);
    for (qsizetype i = 0; i < qMax(left.size(), right.size()); ++i) {
        const int l = left.value(i, 0);
        const int r = right.value(i, 0);
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

update_decision update_decision::from(const QString& running_version, const myvel_api::UpdateResult& feed)
{
    update_decision decision;
    const myvel_api::UpdateResult::entry* best = nullptr;
    for (const auto& entry : feed.versions) {
        const int against_running = compare_versions(entry.version, running_version);
        if (against_running == 0 && entry.locked)
            decision.locked = true;
        // Only a strictly newer entry replaces the best, so the first of two equal versions is
        // kept.
        if (against_running > 0 && !entry.locked && entry.available
            && (!best || compare_versions(entry.version, best->version) > 0))
            best = &entry;
    }
    if (!decision.locked && best) {
        decision.has_offer = true;
        decision.offered_version = best->version;
    }
    return decision;
}

} // namespace myvel
