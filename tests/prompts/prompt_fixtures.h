#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// Small helpers for tests that write real prompt files and zip archives.
namespace fixture {

struct ZipEntry
{
    QByteArray name;
    QByteArray data;
    bool folder = false;
};

// Writes an archive with libzip, entries in the given order.
bool writeZip(const QString& path, const QList<ZipEntry>& entries);
QStringList zipEntryNames(const QString& path);
// The uncompressed bytes of the named entry, empty when it cannot be read.
QByteArray zipEntryData(const QString& path, const char* name);
// Whether the central directory marks the first entry's name as UTF-8.
bool firstZipEntryFlaggedUtf8(const QString& path);
// Overwrites the uncompressed size of the first entry in both of its headers.
void setDeclaredSizeOfFirstEntry(QByteArray& zip, quint32 size);

QByteArray readFile(const QString& path);
bool writeFile(const QString& path, const QByteArray& bytes);
QJsonObject parseObject(const QByteArray& bytes);
bool setModificationTime(const QString& path, const QDateTime& time);
QDateTime modificationTime(const QString& path);

} // namespace fixture
