/*
 * Reads and writes whole files, encodes pictures in memory and shifts file times for the tests,
 * each call opening and closing its own file or buffer.
 */
#include "test_files.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>

namespace bl::test {

QByteArray file_bytes(const QString& path, const QByteArray& unreadable)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : unreadable;
}

QString write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

QByteArray encoded(const QImage& picture, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format, quality);
    return bytes;
}

bool make_older(const QString& path, qint64 seconds)
{
    // Qt sets file times only on an open file. With seconds 3600 the file looks an hour old, with
    // -3600 an hour into the future.
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
}

} // namespace bl::test
