#pragma once

#include <QImage>
#include <QString>

// DAM asset thumbnails on disk, one PNG per pair of identity keys, kept for a
// day. Load and store may run on worker threads; nothing is kept in memory.
namespace nexo_thumbnail_cache {

QString filePath(const QString& key1, const QString& key2);
QImage load(const QString& key1, const QString& key2);
void store(const QString& key1, const QString& key2, const QImage& image);
void remove(const QString& key1, const QString& key2);
void cleanupExpired();

} // namespace nexo_thumbnail_cache
