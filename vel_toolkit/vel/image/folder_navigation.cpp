/*
 * Finds a neighbouring image by listing the file's folder afresh on each call, ordering the list
 * and stepping from the file's own position. The directory listing supplies name order; the time
 * orders re-sort that same list, so name order survives as the last tie-break. The text overload
 * only translates the order and calls the other.
 */
#include "folder_navigation.h"

#include "image_file_name_filters.h"
#include "raw_file_name_filters.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfoList>

#include <algorithm>
#include <vector>

namespace vel {

namespace {

struct sort_entry
{
    QFileInfo info;
    QDateTime time;
    QString base_name;
};

// One key per file keeps the comparison a strict weak order: a pairwise choice
// between birth and change time would not be transitive.
QDateTime sort_time(const QFileInfo& info, file_sorting order)
{
    if (order == file_sorting_modification || order == file_sorting_modification_rev)
        return info.lastModified();
    // Some file systems record no birth time; the metadata change time then stands in.
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.metadataChangeTime();
}

bool newest_first(file_sorting order)
{
    return order == file_sorting_modification || order == file_sorting_creation;
}

QFileInfoList sorted_by_time(const QFileInfoList& listing, file_sorting order)
{
    // Keys are read once per file before sorting, so comparisons do not look them up again.
    std::vector<sort_entry> entries;
    entries.reserve(size_t(listing.size()));
    for (const QFileInfo& info : listing)
        entries.push_back({info, sort_time(info, order), info.baseName()});

    const bool descending = newest_first(order);
    // Stable, so files equal in time and base name keep their name order.
    std::stable_sort(entries.begin(), entries.end(), [descending](const sort_entry& a, const sort_entry& b) {
        if (a.time != b.time)
            return descending ? a.time > b.time : a.time < b.time;
        // Ties in time follow the same direction, so base names also run backwards when newest
        // comes first.
        return descending ? a.base_name > b.base_name : a.base_name < b.base_name;
    });

    QFileInfoList result;
    result.reserve(listing.size());
    for (const sort_entry& entry : entries)
        result.append(entry.info);
    return result;
}

QFileInfoList folder_listing(const QString& path, bool with_raw)
{
    QDir folder = QFileInfo(path).absoluteDir();
    folder.setFilter(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot);
    folder.setNameFilters(with_raw ? all_image_file_name_filters() : imageFileNameFilters());
    folder.setSorting(QDir::Name);
    return folder.entryInfoList();
}

} // namespace

QFileInfo next_prev_file_in_folder(const QString& path, int step, bool with_raw, file_sorting order)
{
    QFileInfoList listing = folder_listing(path, with_raw);
    if (listing.isEmpty())
        return {};
    if (order != file_sorting_name)
        listing = sorted_by_time(listing, order);

    const qsizetype count = listing.size();
    // -1 when the filters leave the file out; a step of 1 then lands on the first entry.
    const qsizetype index = listing.indexOf(QFileInfo(path));
    qsizetype i = (index + step) % count;
    // The remainder keeps the sign of its left side: with 5 files, index 0 and step -1 give -1,
    // which becomes 4.
    if (i < 0)
        i += count;
    return listing.at(i);
}

QFileInfo next_prev_file_in_folder(const QString& path, int step, bool with_raw, const std::string& order)
{
    return next_prev_file_in_folder(path, step, with_raw, file_sorting_from_string(order));
}

} // namespace vel
