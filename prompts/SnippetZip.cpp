/*
 * Reads, builds and patches zip prompt files through libzip. Reading opens the archive from disk,
 * picks the prompt entry by name and unpacks it under a size cap. Building and patching work in
 * memory: MemoryArchive wraps the bytes, the new entry is attached, and close() writes the result
 * into the buffer and returns it for the caller to store. Failures come out as an empty array, so
 * an empty entry looks the same to a caller as a failed read.
 */
#include "SnippetZip.h"
#include "PromptsLog.h"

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
    // The exact name is tried over the whole archive first, so a top-level "cat.json" wins even
    // when "old/cat.json" comes earlier.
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
    // Without a known size neither the cap nor the final length check could be applied, so the
    // entry is refused.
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
        // Checked before appending, so the array stays within the cap even if the stream yields
        // more than the declared size.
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
    // One read has to fill the buffer; a shorter one counts as failure, since the rest of the
    // array would be uninitialised.
    const zip_int64_t n = zip_source_read(source, bytes.data(), stat.size);
    zip_source_close(source);
    if (n < 0 || zip_uint64_t(n) != stat.size)
        return {};
    return bytes;
}

// An archive over a buffer in memory that outlives it, so that the bytes
// zip_close writes can be read back; `bytes` must outlive the archive.
class MemoryArchive
{
public:
    MemoryArchive(const QByteArray& bytes, int flags)
    {
        zip_error_t error;
        zip_error_init(&error);
        m_buffer = zip_source_buffer_create(bytes.isEmpty() ? nullptr : bytes.constData(), zip_uint64_t(bytes.size()),
                                            0, &error);
        m_archive = m_buffer ? zip_open_from_source(m_buffer, flags, &error) : nullptr;
        // A successful open hands our reference to the archive, and zip_close gives it up. The
        // extra one keeps the buffer alive for reading afterwards; if opening failed, the first
        // reference is still ours.
        if (m_archive)
            zip_source_keep(m_buffer);
        else
            qCWarning(prompts_log, "libzip zip_open error %d: %s", zip_error_code_zip(&error),
                      zip_error_strerror(&error));
        zip_error_fini(&error);
    }
    ~MemoryArchive()
    {
        // Still set only when close() was not called or failed. The archive goes first, then our
        // own reference to the buffer.
        if (m_archive)
            zip_discard(m_archive);
        if (m_buffer)
            zip_source_free(m_buffer);
    }
    MemoryArchive(const MemoryArchive&) = delete;
    MemoryArchive& operator=(const MemoryArchive&) = delete;

    zip_t* archive() const { return m_archive; }

    // Writes the archive into the buffer and returns its bytes; empty on failure.
    QByteArray close()
    {
        if (!m_archive)
            return {};
        // zip_close frees the archive only on success; after a failure the error can still be read
        // from it, and the destructor discards it.
        if (zip_close(m_archive) != 0) {
            qCWarning(prompts_log, "libzip zip_close error %d: %s",
                      zip_error_code_zip(zip_get_error(m_archive)), zip_strerror(m_archive));
            return {};
        }
        // The archive is gone now; clearing the pointer keeps the destructor from discarding it
        // again.
        m_archive = nullptr;
        return readWholeSource(m_buffer);
    }

private:
    zip_source_t* m_buffer = nullptr;
    zip_t* m_archive = nullptr;
};

} // namespace

QByteArray buildSingleEntryZip(const QByteArray& json, const QString& entryName)
{
    // The temporary array may die after this statement, since empty bytes go in as a null pointer.
    MemoryArchive memory(QByteArray(), ZIP_CREATE | ZIP_TRUNCATE);
    if (!memory.archive())
        return {};
    // The entry reads straight from `json`, which outlives zip_close.
    zip_source_t* entry = zip_source_buffer(memory.archive(), json.constData(), zip_uint64_t(json.size()), 0);
    // A successful zip_file_add passes the entry source to the archive; on failure it is still
    // ours to free.
    if (!entry || zip_file_add(memory.archive(), entryName.toUtf8().constData(), entry, ZIP_FL_ENC_UTF_8) < 0) {
        qCWarning(prompts_log, "libzip zip_file_add error: %s", zip_strerror(memory.archive()));
        if (entry)
            zip_source_free(entry);
        return {};
    }
    return memory.close();
}

QByteArray replaceSnippetJsonInZip(const QByteArray& archiveBytes, const QString& expectedName,
                                   const QByteArray& json)
{
    MemoryArchive memory(archiveBytes, 0);
    if (!memory.archive())
        return {};
    const zip_int64_t index = findSnippetJsonEntry(memory.archive(), expectedName);
    zip_source_t* entry =
        index >= 0 ? zip_source_buffer(memory.archive(), json.constData(), zip_uint64_t(json.size()), 0) : nullptr;
    if (!entry)
        return {};
    // Swaps the content only: an entry found as "old/cat.json" keeps that name. The new bytes are
    // read during close(), so `json` has to stay alive until then.
    if (zip_file_replace(memory.archive(), zip_uint64_t(index), entry, ZIP_FL_ENC_UTF_8) != 0) {
        zip_source_free(entry);
        return {};
    }
    return memory.close();
}

} // namespace vel
