#pragma once

#include "exif_tag_map.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vel {

// The image loader and saver reach the ExifTool bridge (which links the
// toolkit, not the other way round) through these functions. The bridge
// installs them; until it does, reads give an empty map and writes fail.
struct metadata_bridge
{
    std::function<exif_tag_map(const QString& path, bool group_prefixes, bool log_tags)> read_tags;
    // Only the named tags, under the names read_tags gives them; a read of a
    // few tags costs the tool less than half of a whole one.
    std::function<exif_tag_map(const QString& path, const QStringList& names)> read_named_tags;
    // read_named_tags of several files at once, in their order: one call to
    // the tool costs less than a third of one call per file.
    std::function<QList<exif_tag_map>(const QStringList& paths, const QStringList& names)> read_named_tags_of_files;
    std::function<bool(const QString& path, const exif_tag_map& tags)> write_tags;
    std::function<exif_tag_map(const exif_tag_map& tags, bool keep_file_names)> remove_nonwriteable_tags;
};

void set_metadata_bridge(metadata_bridge bridge);

exif_tag_map metadata_read_tags(const QString& path, bool group_prefixes = false, bool log_tags = false);
// The whole read where the bridge has no narrow one.
exif_tag_map metadata_read_named_tags(const QString& path, const QStringList& names);
// One narrow read per file where the bridge has no read of several.
QList<exif_tag_map> metadata_read_named_tags_of_files(const QStringList& paths, const QStringList& names);
bool metadata_write_tags(const QString& path, const exif_tag_map& tags);
exif_tag_map metadata_remove_nonwriteable_tags(const exif_tag_map& tags, bool keep_file_names);

} // namespace vel
