/*
 * Turns a folder name and a hash input into a file path, and reads, writes and expires PNG files
 * at such paths. An empty path stands for having no cache: entryPath returns it, loadEntry answers
 * it with a null image and storeEntry ignores it. No index is kept; a file's own time decides its
 * age, and stale files go either when they are read or in removeExpired's sweep.
 */
#include "thumbnail_cache_files.h"

#include "vel/core/atomic_file_writer.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QStandardPaths>

namespace thumbnail_cache_files {

QString folder(const QString& name)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return base.isEmpty() ? QString() : base + QLatin1Char('/') + name;
}

QString entryPath(const QString& folderName, const QByteArray& hashInput, const QString& suffix)
{
    const QString dir = folder(folderName);
    if (dir.isEmpty() || hashInput.isEmpty())
        return QString();
    // The hex digest is 40 plain characters whatever the input holds, so it always fits as a file
    // name; the suffix keeps variants of one input apart.
    const QByteArray hash = QCryptographicHash::hash(hashInput, QCryptographicHash::Sha1).toHex();
    return dir + QLatin1Char('/') + QString::fromLatin1(hash) + suffix;
}

bool isExpired(const QString& path)
{
    // An age of exactly 86400 seconds is still fresh, 86401 is expired. A file without any usable
    // time counts as expired.
    const QFileInfo info(path);
    QDateTime written = info.lastModified();
    if (!written.isValid())
        written = info.birthTime();
    // A time in the future never expires.
    return !written.isValid() || written.secsTo(QDateTime::currentDateTime()) > kLifetimeSeconds;
}

QImage loadEntry(const QString& path, QMessageLogger::CategoryFunction log, const char* decodeWarning)
{
    if (path.isEmpty())
        return QImage();
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return QImage();
    if (isExpired(path)) {
        QFile::remove(path);
        return QImage();
    }
    QImage image;
    if (image.load(path, "PNG"))
        return image;
    qCWarning(log) << decodeWarning << path;
    QFile::remove(path);
    return QImage();
}

void storeEntry(const QString& path, const QImage& image, QMessageLogger::CategoryFunction log,
                const char* writeWarning)
{
    if (path.isEmpty() || image.isNull() || !QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    // An entry may be lost to a crash, never half written: renamed, not synced.
    vel::atomic_file_writer temporary(path, vel::atomic_file_writer::durability::unsynced);
    bool written = false;
    if (temporary.is_valid()) {
        QImageWriter writer(temporary.path(), "PNG");
        // The commit is reached only after a complete write, so a failed one leaves the old entry
        // in place.
        written = writer.write(image) && temporary.commit();
    }
    if (!written)
        qCWarning(log) << writeWarning << path;
}

void removeExpired(const QString& folderName)
{
    const QString dir = folder(folderName);
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return;
    // Hidden too: a crash leaves the writer's temporaries (".<name>-<letters>.png").
    const QFileInfoList entries =
        QDir(dir).entryInfoList({QStringLiteral("*.png")}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (isExpired(entry.absoluteFilePath()))
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace thumbnail_cache_files
