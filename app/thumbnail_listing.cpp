/*
 * Sorts a folder's files by a setting's text and picks the file a scan should open. The text
 * becomes a key and a direction, and files are compared through plain entries read once
 * beforehand, so sorting does not query the file system for each comparison. Sorting is stable, so
 * full ties keep the listing's order.
 */
#include "thumbnail_listing.h"

#include <QFileInfo>

#include <algorithm>

namespace thumbnail_listing {

namespace {

enum class key { none, creation, modification, rating };

struct order
{
    key by = key::none;
    bool reversed = false;
};

// The match is exact and case-sensitive; other text falls through to key::none.
order order_of(const QString& sorting)
{
    if (sorting == QLatin1String("creation"))
        return {key::creation, false};
    if (sorting == QLatin1String("creation_rev"))
        return {key::creation, true};
    if (sorting == QLatin1String("modification"))
        return {key::modification, false};
    if (sorting == QLatin1String("modification_rev"))
        return {key::modification, true};
    if (sorting == QLatin1String("rating"))
        return {key::rating, false};
    if (sorting == QLatin1String("rating_rev"))
        return {key::rating, true};
    return {};
}

// Newest first (names greater first on equal times), or the reverse.
bool time_before(const QDateTime& a, const QDateTime& b, const entry& x, const entry& y, bool reversed)
{
    if (a != b)
        return reversed ? a < b : a > b;
    // The name order turns with the direction: at equal times "b" precedes "a" newest first, and
    // "a" precedes "b" when reversed.
    const int c = x.base_name.compare(y.base_name, Qt::CaseSensitive);
    return reversed ? c < 0 : c > 0;
}

} // namespace

// baseName stops at the first dot, so "a.1.jpg" and "a.2.jpg" both compare as "a" and tie.
entry entry_of(const QFileInfo& file)
{
    return {file.absoluteFilePath(), file.baseName(), file.birthTime(), file.metadataChangeTime(),
            file.lastModified()};
}

void sort_entries(QList<entry>& entries, const QString& sorting, const QMap<QString, int>& ratings)
{
    const order o = order_of(sorting);
    switch (o.by) {
    case key::none:
        return;
    case key::creation: {
        // One key for the whole listing keeps the order consistent when only
        // some files have a birth time.
        const bool births =
            std::all_of(entries.cbegin(), entries.cend(), [](const entry& e) { return e.birth.isValid(); });
        std::stable_sort(entries.begin(), entries.end(), [&](const entry& x, const entry& y) {
            return births ? time_before(x.birth, y.birth, x, y, o.reversed)
                          : time_before(x.metadata_change, y.metadata_change, x, y, o.reversed);
        });
        return;
    }
    case key::modification:
        std::stable_sort(entries.begin(), entries.end(), [&](const entry& x, const entry& y) {
            return time_before(x.modified, y.modified, x, y, o.reversed);
        });
        return;
    case key::rating:
        std::stable_sort(entries.begin(), entries.end(), [&](const entry& x, const entry& y) {
            // A file without a rating counts as 0 and ties with files rated 0.
            const int a = ratings.value(x.path, 0);
            const int b = ratings.value(y.path, 0);
            return o.reversed ? a < b : a > b;
        });
        return;
    }
}

void sort_listing(QFileInfoList& files, const QString& sorting, const QMap<QString, int>& ratings)
{
    // Returns before any entry is built, which spares reading the times of every file.
    if (order_of(sorting).by == key::none)
        return;
    QList<entry> entries;
    // Entries hold no QFileInfo, so the absolute path leads back to it after sorting.
    QMap<QString, QFileInfo> by_path;
    for (const QFileInfo& f : files) {
        entries.append(entry_of(f));
        by_path.insert(entries.last().path, f);
    }
    sort_entries(entries, sorting, ratings);
    QFileInfoList sorted;
    for (const entry& e : entries)
        sorted.append(by_path.value(e.path));
    files = sorted;
}

int parse_rating_tag(const QString& value)
{
    bool ok = false;
    const int n = value.toInt(&ok, 10);
    return ok ? n : 0;
}

QString pick_newcomer(const QSet<QString>& found, const QSet<QString>& known)
{
    // A QSet has no fixed order, so all paths are compared: new files "c", "a" and "b" give "a"
    // whatever the order. An empty pick means none found yet.
    QString pick;
    for (const QString& path : found) {
        if (!known.contains(path) && (pick.isEmpty() || path < pick))
            pick = path;
    }
    return pick;
}

} // namespace thumbnail_listing
