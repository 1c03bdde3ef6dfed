/*
 * Builds, reads and patches small zip archives and plain files for the prompt tests. Archives are
 * written and listed through libzip, while two helpers work on the raw header bytes to see or
 * change what is stored there. Failures come back as false or as an empty value, so the calling
 * test has to check.
 */
#include "prompt_fixtures.h"
#include "test_files.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QtEndian>

#include <zip.h>

namespace fixture {

bool writeZip(const QString& path, const QList<ZipEntry>& entries)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const ZipEntry& entry : entries) {
        if (entry.folder) {
            if (zip_dir_add(archive, entry.name.constData(), ZIP_FL_ENC_UTF_8) < 0) {
                zip_discard(archive);
                return false;
            }
            continue;
        }
        // The 0 leaves the buffer with the caller. libzip reads it only in zip_close(), so
        // `entries` must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(archive, entry.data.constData(), entry.data.size(), 0);
        if (!source || zip_file_add(archive, entry.name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // zip_file_add() takes over the source only when it succeeds.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // The archive is written here, so a disk error shows up only in this result.
    return zip_close(archive) == 0;
}

QStringList zipEntryNames(const QString& path)
{
    QStringList names;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names << QString::fromUtf8(zip_get_name(archive, zip_uint64_t(i), 0));
    // Closes the archive without writing anything.
    zip_discard(archive);
    return names;
}

QByteArray zipEntryData(const QString& path, const char* name)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray data;
    zip_stat_t stat;
    zip_file_t* file = zip_stat(archive, name, 0, &stat) == 0 ? zip_fopen(archive, name, 0) : nullptr;
    if (file) {
        data.resize(qsizetype(stat.size));
        // A short read gives an empty result, never a part of the entry.
        if (zip_fread(file, data.data(), stat.size) != zip_int64_t(stat.size))
            data.clear();
        zip_fclose(file);
    }
    zip_discard(archive);
    return data;
}

namespace {

qsizetype centralHeaderOffset(const QByteArray& zip)
{
    // The signature of a central directory header; the result is -1 when there is none.
    return zip.indexOf(QByteArrayLiteral("PK\x01\x02"));
}

} // namespace

bool firstZipEntryFlaggedUtf8(const QString& path)
{
    const QByteArray zip = readFile(path);
    const qsizetype at = centralHeaderOffset(zip);
    if (at < 0 || at + 10 > zip.size())
        return false;
    // The flags are the two bytes at offset 8 of this header, hence the check for ten bytes. Bit
    // 11, 0x0800, marks a UTF-8 name.
    const quint16 flags = qFromLittleEndian<quint16>(zip.constData() + at + 8);
    return flags & 0x0800;
}

void setDeclaredSizeOfFirstEntry(QByteArray& zip, quint32 size)
{
    // The size is 22 bytes into the local header but 24 into the central one, which has an
    // additional two-byte version field near its start.
    const qsizetype local = zip.indexOf(QByteArrayLiteral("PK\x03\x04"));
    if (local >= 0)
        qToLittleEndian<quint32>(size, zip.data() + local + 22);
    const qsizetype central = centralHeaderOffset(zip);
    if (central >= 0)
        qToLittleEndian<quint32>(size, zip.data() + central + 24);
}

QByteArray readFile(const QString& path)
{
    return bl::test::file_bytes(path);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QJsonObject parseObject(const QByteArray& bytes)
{
    // Invalid JSON, or an array, gives an empty object.
    return QJsonDocument::fromJson(bytes).object();
}

bool setModificationTime(const QString& path, const QDateTime& time)
{
    QFile file(path);
    // ReadWrite keeps the content, where WriteOnly alone would truncate it.
    return file.open(QIODevice::ReadWrite) && file.setFileTime(time, QFileDevice::FileModificationTime);
}

QDateTime modificationTime(const QString& path)
{
    return QFileInfo(path).lastModified();
}

} // namespace fixture
