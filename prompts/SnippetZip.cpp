#include "SnippetZip.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <memory>

namespace vel {

namespace {

struct ArchiveDiscard
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveDiscard>;

struct EntryClose
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryHandle = std::unique_ptr<zip_file_t, EntryClose>;

QString entryNameAt(zip_t* archive, zip_uint64_t index)
{
    const char* name = zip_get_name(archive, index, ZIP_FL_ENC_GUESS);
    return name ? QString::fromUtf8(name) : QString();
}

} // namespace

QString snippetZipEntryName(const QString& zipPath)
{
    return QFileInfo(zipPath).baseName() + QStringLiteral(".json");
}

zip_int64_t findSnippetJsonEntry(zip_t* archive, const QString& expectedName)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (entryNameAt(archive, zip_uint64_t(i)) == expectedName)
            return i;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = entryNameAt(archive, zip_uint64_t(i));
        if (name.isEmpty() || name.endsWith(QLatin1Char('/')) || name.contains(QLatin1String("__MACOSX")))
            continue;
        if (name.section(QLatin1Char('/'), -1) == expectedName)
            return i;
    }
    return -1;
}

QByteArray readZipEntryCapped(zip_t* archive, zip_uint64_t index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return {};
    if (stat.size > zip_uint64_t(kMaxZipEntryBytes))
        return {};
    EntryHandle file(zip_fopen_index(archive, index, 0));
    if (!file)
        return {};

    // The declared size only sizes the first reservation; what counts is what
    // the stream actually yields, and never more than the cap.
    QByteArray bytes;
    bytes.reserve(qsizetype(stat.size));
    char chunk[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
        if (n < 0)
            return {};
        if (n == 0)
            break;
        if (bytes.size() + n > kMaxZipEntryBytes)
            return {};
        bytes.append(chunk, qsizetype(n));
    }
    if (zip_uint64_t(bytes.size()) != stat.size)
        return {};
    return bytes;
}

QByteArray readSnippetJsonFromZip(const QString& path)
{
    int error = 0;
    ArchiveHandle archive(zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error));
    if (!archive)
        return {};
    const zip_int64_t index = findSnippetJsonEntry(archive.get(), snippetZipEntryName(path));
    if (index < 0)
        return {};
    return readZipEntryCapped(archive.get(), zip_uint64_t(index));
}

namespace {

QByteArray readWholeSource(zip_source_t* source)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) || zip_source_open(source) != 0)
        return {};
    QByteArray bytes(qsizetype(stat.size), Qt::Uninitialized);
    const zip_int64_t n = zip_source_read(source, bytes.data(), stat.size);
    zip_source_close(source);
    if (n < 0 || zip_uint64_t(n) != stat.size)
        return {};
    return bytes;
}

} // namespace

QByteArray buildSingleEntryZip(const QByteArray& json, const QString& entryName)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = target ? zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (!archive) {
        qWarning("libzip zip_open error %d: %s", zip_error_code_zip(&error), zip_error_strerror(&error));
        zip_error_fini(&error);
        if (target)
            zip_source_free(target);
        return {};
    }
    zip_error_fini(&error);
    zip_source_keep(target); // outlives the archive, so its bytes can be read after closing

    // The entry reads straight from `json`, which outlives zip_close.
    zip_source_t* entry = zip_source_buffer(archive, json.constData(), zip_uint64_t(json.size()), 0);
    if (!entry || zip_file_add(archive, entryName.toUtf8().constData(), entry, ZIP_FL_ENC_UTF_8) < 0) {
        qWarning("libzip zip_file_add error: %s", zip_strerror(archive));
        if (entry)
            zip_source_free(entry);
        zip_discard(archive);
        zip_source_free(target);
        return {};
    }
    if (zip_close(archive) != 0) {
        qWarning("libzip zip_close error %d: %s", zip_error_code_zip(zip_get_error(archive)), zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(target);
        return {};
    }
    QByteArray bytes = readWholeSource(target);
    zip_source_free(target);
    return bytes;
}

} // namespace vel
