/*
 * Maps a pair of keys to one PNG path and hands that path to the shared thumbnail_cache_files
 * helpers. Load, store and remove all build the path through filePath, so they meet on the same
 * file only if the keys come in the same order.
 */
#include "nexo_thumbnail_cache.h"

#include "assistant/thumbnail_cache_files.h"

#include <QFile>
#include <QLoggingCategory>

namespace nexo_thumbnail_cache {

namespace {

const QString kFolder = QStringLiteral("nexo_thumbnails");

Q_LOGGING_CATEGORY(cache_log, "nexo.thumbnail_cache")

} // namespace

QString filePath(const QString& key1, const QString& key2)
{
    // An empty path stands for a pair that can have no entry; remove checks for it before it
    // touches the disk.
    if (key1.isEmpty() || key2.isEmpty())
        return QString();
    // The separator keeps ("ab", "c") and ("a", "bc") apart.
    return thumbnail_cache_files::entryPath(kFolder, (key1 + QChar(0x1F) + key2).toUtf8(), QStringLiteral(".png"));
}

QImage load(const QString& key1, const QString& key2)
{
    return thumbnail_cache_files::loadEntry(filePath(key1, key2), cache_log,
                                            "Failed to decode cached Nexo thumbnail, dropping");
}

void store(const QString& key1, const QString& key2, const QImage& image)
{
    thumbnail_cache_files::storeEntry(filePath(key1, key2), image, cache_log, "Failed to write cached Nexo thumbnail");
}

void remove(const QString& key1, const QString& key2)
{
    const QString path = filePath(key1, key2);
    if (!path.isEmpty())
        QFile::remove(path);
}

void cleanupExpired()
{
    thumbnail_cache_files::removeExpired(kFolder);
}

} // namespace nexo_thumbnail_cache
