/*
 * Walks a cache folder with its subfolders and removes files of whatever type by their
 * modification time, compared in UTC; a missing folder just gives an empty walk.
 */
#include "nexo_thumbnail_cache.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

void nexo_thumbnail_cache::cleanupExpired()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/nexo_thumbnails";
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-24 * 3600);
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.lastModified().toUTC() < limit)
            QFile::remove(info.filePath());
    }
}
