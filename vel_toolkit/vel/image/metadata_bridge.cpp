/*
 * Forwards metadata reads and writes to a set of callbacks that can be replaced while the program
 * runs. Each forwarding function takes a copy of the set under a mutex and calls through that copy
 * once the lock is released. Where a callback is empty, it falls back to a wider read, a loop or a
 * neutral result.
 */
#include "metadata_bridge.h"

#include <QMutex>
#include <QMutexLocker>

namespace vel {

namespace {
QMutex& bridge_mutex()
{
    static QMutex mutex;
    return mutex;
}

metadata_bridge& installed_bridge()
{
    static metadata_bridge bridge;
    return bridge;
}

metadata_bridge current()
{
    // The copy is complete before the lock is released, so a slow callback holds up no other
    // caller and may itself install a bridge without deadlock.
    QMutexLocker lock(&bridge_mutex());
    return installed_bridge();
}
} // namespace

void set_metadata_bridge(metadata_bridge bridge)
{
    QMutexLocker lock(&bridge_mutex());
    installed_bridge() = std::move(bridge);
}

exif_tag_map metadata_read_tags(const QString& path, bool group_prefixes, bool log_tags)
{
    const metadata_bridge bridge = current();
    return bridge.read_tags ? bridge.read_tags(path, group_prefixes, log_tags) : exif_tag_map{};
}

exif_tag_map metadata_read_named_tags(const QString& path, const QStringList& names)
{
    const metadata_bridge bridge = current();
    if (bridge.read_named_tags)
        return bridge.read_named_tags(path, names);
    // This map may hold more tags than names asks for.
    return bridge.read_tags ? bridge.read_tags(path, false, false) : exif_tag_map{};
}

QList<exif_tag_map> metadata_read_named_tags_of_files(const QStringList& paths, const QStringList& names)
{
    const metadata_bridge bridge = current();
    if (bridge.read_named_tags_of_files)
        return bridge.read_named_tags_of_files(paths, names);
    QList<exif_tag_map> tags;
    for (const QString& path : paths)
        tags << metadata_read_named_tags(path, names);
    return tags;
}

bool metadata_write_tags(const QString& path, const exif_tag_map& tags)
{
    const metadata_bridge bridge = current();
    return bridge.write_tags ? bridge.write_tags(path, tags) : false;
}

exif_tag_map metadata_remove_nonwriteable_tags(const exif_tag_map& tags, bool keep_file_names)
{
    const metadata_bridge bridge = current();
    // Without a filter the tags come back unchanged, not empty.
    return bridge.remove_nonwriteable_tags ? bridge.remove_nonwriteable_tags(tags, keep_file_names) : tags;
}

} // namespace vel
