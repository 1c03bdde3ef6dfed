/*
 * Maps an image id and a size to one PNG file and leaves reading, writing and expiry to
 * thumbnail_cache_files. Pixmaps are converted to and from images at this border. Failures reach
 * the log, not the caller: load answers with a null pixmap and store returns nothing.
 */
#include "visualizer_thumbnail_cache.h"

#include "thumbnail_cache_files.h"
#include "visualizer_thumb_cache_log.h"

namespace visualizer_thumbnail_cache {

namespace {

const QString kFolder = QStringLiteral("visualizer_thumbnails");

// The letter ends up in the file name, as in "<hash>_l.png", so the sizes of one id do not
// overwrite each other. Changing a letter would make stored entries unreachable until they expire.
QString sizeLetter(vel::api_proxy::prompt_visualizer::thumbnail_size size)
{
    switch (size) {
    case vel::api_proxy::prompt_visualizer::large: return QStringLiteral("l");
    case vel::api_proxy::prompt_visualizer::medium: return QStringLiteral("m");
    case vel::api_proxy::prompt_visualizer::small: return QStringLiteral("s");
    }
    return QStringLiteral("?");
}

} // namespace

QString filePath(const QString& id, vel::api_proxy::prompt_visualizer::thumbnail_size size)
{
    return thumbnail_cache_files::entryPath(kFolder, id.toUtf8(), QLatin1Char('_') + sizeLetter(size) + ".png");
}

QPixmap load(const QString& id, vel::api_proxy::prompt_visualizer::thumbnail_size size)
{
    return QPixmap::fromImage(
        thumbnail_cache_files::loadEntry(filePath(id, size), visualizer_thumb_cache_log, "Failed to decode cached thumbnail, dropping"));
}

void store(const QString& id, vel::api_proxy::prompt_visualizer::thumbnail_size size, const QPixmap& pixmap)
{
    if (id.isEmpty() || pixmap.isNull())
        return;
    thumbnail_cache_files::storeEntry(filePath(id, size), pixmap.toImage(), visualizer_thumb_cache_log,
                                      "Failed to write cached thumbnail");
}

void cleanupExpired()
{
    thumbnail_cache_files::removeExpired(kFolder);
}

} // namespace visualizer_thumbnail_cache
