#pragma once

#include <QDateTime>
#include <QFileInfoList>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

// Order and choices of the local thumbnail bar's folder listing.
namespace thumbnail_listing {

// What the orders compare of one file.
struct entry
{
    QString path;
    QString base_name;
    QDateTime birth;
    QDateTime metadata_change;
    QDateTime modified;
};

entry entry_of(const QFileInfo& file);

// Sorts by the "thumbnail_sorting" value: "name" (and unknown values) keep the
// listing; "creation", "modification" newest first, "_rev" oldest first, ties
// by base name; "rating" highest first, "rating_rev" lowest first. "creation"
// uses birth times only when every file has one, else metadata-change times.
void sort_entries(QList<entry>& entries, const QString& sorting, const QMap<QString, int>& ratings);
void sort_listing(QFileInfoList& files, const QString& sorting, const QMap<QString, int>& ratings);

// A "Rating" tag's value: its base-10 integer, 0 when it is none.
int parse_rating_tag(const QString& value);

// The file a scan opens of those it found that the previous scan did not know
// (any of them when nothing was known): the least path, so every run picks the
// same one; empty when there is none.
QString pick_newcomer(const QSet<QString>& found, const QSet<QString>& known);

} // namespace thumbnail_listing
