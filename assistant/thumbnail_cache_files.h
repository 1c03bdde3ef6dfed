#pragma once

#include <QImage>
#include <QLoggingCategory>
#include <QString>

// The file side shared by the thumbnail caches, the visualizer's here and the
// DAM's (dam/nexo_thumbnail_cache): a folder under the cache location, PNG
// entries that expire a day after they were written.
namespace thumbnail_cache_files {

inline constexpr qint64 kLifetimeSeconds = 86400;

// The cache folder, empty when the platform has no cache location.
QString folder(const QString& name);
// The file of an entry, empty without a cache location or a hash input.
QString entryPath(const QString& folderName, const QByteArray& hashInput, const QString& suffix);
bool isExpired(const QString& path);

// A regular file that has not expired, decoded as PNG; null otherwise. An
// expired file is deleted; an undecodable one too, with `decodeWarning` logged
// under the cache's own category.
QImage loadEntry(const QString& path, QMessageLogger::CategoryFunction log, const char* decodeWarning);
// Writes the PNG through a temporary file and a rename, so a reader meets the
// old or the new entry, never a half-written one.
void storeEntry(const QString& path, const QImage& image, QMessageLogger::CategoryFunction log,
                const char* writeWarning);
void removeExpired(const QString& folderName);

} // namespace thumbnail_cache_files
