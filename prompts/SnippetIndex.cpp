/*
 * Keeps a small JSON cache of one prompt folder, so that unchanged prompt files can be listed
 * without being parsed. Loading turns the index file into a list of entries plus a hash from file
 * name to list position; the hash must be rebuilt after every change to the list. Whether an entry
 * still describes its file is decided first by size and modification time, and by a CRC of the
 * content only when those disagree or were not recorded. Records convert to entries and back, but
 * an entry holds just a preview of the text. Saving writes the whole index anew through the atomic
 * writer.
 */
#include "SnippetIndex.h"

#include "vel/core/atomic_file_writer.h"
#include "SnippetCollection.h"
#include "SnippetFileFormat.h"

#include "vel/core/safe_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <zlib.h>

namespace vel {

namespace {

// Reduces a path to the part after its last slash, so "sub/x.json" and "x.json" share one key.
// Letter case is kept. An empty path or one ending in a slash gives an empty key, which
// rebuildLookups leaves out.
QString lookupKey(const QString& relativePath)
{
    return relativePath.section(QLatin1Char('/'), -1);
}

qint64 mtimeMsOf(const QFileInfo& info)
{
    return info.lastModified().toMSecsSinceEpoch();
}

// Size and time both known and both equal to the file's.
bool passesQuickTest(const SnippetIndexEntry& entry, const QFileInfo& info)
{
    // Entries that lack a size (-1) or a time (0) cannot pass and have to go through the CRC.
    return entry.fileSize >= 0 && entry.mtimeMs > 0 && info.size() == entry.fileSize
        && mtimeMsOf(info) == entry.mtimeMs;
}

// JSON numbers are doubles; out-of-range values give 0 instead of an undefined cast.
qint64 truncatedInt64(const QJsonValue& value)
{
    const double d = value.toDouble();
    // The limits lie just inside the qint64 range of about 9.22e18. Writing the test as a negation
    // also turns away NaN, for which every comparison is false.
    if (!(d > -9.2e18 && d < 9.2e18))
        return 0;
    return qint64(d);
}

// Entries store the CRC as hex text, but a plain JSON number is accepted too. "ff" gives 255; the
// number 255 has no string form, so the parse fails and the fallback gives 255 as well. Hex text
// above 32 bits, such as "1ffffffff", ends up as 0.
quint32 readCrc(const QJsonValue& value)
{
    bool ok = false;
    const qulonglong parsed = value.toString().toULongLong(&ok, 16);
    if (ok && parsed <= 0xFFFFFFFFull)
        return quint32(parsed);
    return quint32(truncatedInt64(value));
}

// The index is a file anyone can edit: an entry naming a path instead of a
// file of this folder ("../x.json") would make a load open files elsewhere.
bool namesAFileOfTheFolder(const QString& name, const QString& folder)
{
    return is_one_path_component(name)
        && path_lies_inside(folder, QDir(folder).filePath(name));
}

SnippetIndexEntry entryFromJson(const QJsonObject& o)
{
    SnippetIndexEntry e;
    e.relativePath = o.value(QLatin1String("relativePath")).toString();
    e.crc32 = readCrc(o.value(QLatin1String("crc32")));
    // Without the contains() test a missing size would be read as 0, which passesQuickTest takes
    // for the recorded size of an empty file; skipping it keeps the -1 default.
    if (o.contains(QLatin1String("fileSize")))
        e.fileSize = truncatedInt64(o.value(QLatin1String("fileSize")));
    if (o.contains(QLatin1String("mtimeMs")))
        e.mtimeMs = truncatedInt64(o.value(QLatin1String("mtimeMs")));
    e.uuid = o.value(QLatin1String("uuid")).toString();
    e.name = o.value(QLatin1String("name")).toString();
    e.category = o.value(QLatin1String("category")).toString();
    const QString datetime = o.value(QLatin1String("datetime")).toString();
    if (!datetime.isEmpty())
        e.datetime = QDateTime::fromString(datetime, Qt::ISODate);
    e.textPreview = o.value(QLatin1String("textPreview")).toString();
    return e;
}

QJsonObject entryToJson(const SnippetIndexEntry& e)
{
    QJsonObject o;
    o.insert(QStringLiteral("relativePath"), e.relativePath);
    o.insert(QStringLiteral("crc32"), QString::number(e.crc32, 16));
    // Values that were not recorded are left out, so they load again as -1 and 0. The casts to
    // double are exact up to 2^53, far above present-day millisecond times.
    if (e.fileSize >= 0)
        o.insert(QStringLiteral("fileSize"), double(e.fileSize));
    if (e.mtimeMs > 0)
        o.insert(QStringLiteral("mtimeMs"), double(e.mtimeMs));
    const auto insertText = [&o](const char* key, const QString& value) {
        if (!value.isEmpty())
            o.insert(QLatin1String(key), value);
    };
    insertText("uuid", e.uuid);
    insertText("name", e.name);
    insertText("category", e.category);
    if (e.datetime.isValid())
        o.insert(QStringLiteral("datetime"), e.datetime.toString(Qt::ISODate));
    insertText("textPreview", e.textPreview);
    return o;
}

} // namespace

// The cut comes after simplifying, so white space that collapses does not use up the length:
// "a\r\n  b" counts as the three characters "a b". A cut text can still end in a space.
QString snippetTextPreview(const QString& text, int maxLength)
{
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    flat = flat.simplified();
    if (flat.size() > maxLength)
        flat.truncate(maxLength);
    return flat;
}

bool computeFileCrc32(const QString& path, quint32* crc)
{
    if (!crc)
        return false;
    *crc = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // This call yields zlib's start value. Feeding the file in 64 KiB pieces gives the same CRC as
    // one pass while keeping memory use constant.
    uLong running = ::crc32(0L, Z_NULL, 0);
    QByteArray chunk(65536, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        // A read error must not pass for the end of the file. The running value reaches the caller
        // only after a complete read. An empty file also has CRC 0, so only the return value tells
        // success from failure.
        if (n < 0)
            return false;
        if (n == 0)
            break;
        running = ::crc32(running, reinterpret_cast<const Bytef*>(chunk.constData()), uInt(n));
    }
    *crc = quint32(running);
    return true;
}

void SnippetIndex::clear()
{
    m_entries.clear();
    m_lookup.clear();
}

bool SnippetIndex::loadFromDirectory(const QString& folder)
{
    // The old content goes first, so a missing or unreadable index leaves this one empty and the
    // files simply need to be parsed again.
    clear();
    if (folder.isEmpty())
        return false;
    QFile file(QDir(folder).filePath(kSnippetIndexFileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    for (const QJsonValue& element : document.object().value(QLatin1String("entries")).toArray()) {
        if (!element.isObject())
            continue;
        SnippetIndexEntry entry = entryFromJson(element.toObject());
        // Entries with an unacceptable name are dropped one by one; the others still load.
        if (namesAFileOfTheFolder(entry.relativePath, folder))
            m_entries.append(entry);
    }
    rebuildLookups();
    return true;
}

// Creates the folder if needed and returns false if that or the write fails. An empty list is
// saved as well.
bool SnippetIndex::saveToDirectory(const QString& folder) const
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    QJsonArray entries;
    for (const SnippetIndexEntry& entry : m_entries)
        entries.append(entryToJson(entry));
    QJsonObject root;
    root.insert(QStringLiteral("formatVersion"), QStringLiteral("1.1"));
    root.insert(QStringLiteral("entries"), entries);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    return write_file_atomically(QDir(folder).filePath(kSnippetIndexFileName), bytes) == atomic_write_result::ok;
}

// The pointer refers into the entry list, so it must not be kept across a load, upsert, removal or
// clear. Null means that the name is not indexed.
const SnippetIndexEntry* SnippetIndex::findByRelativePath(const QString& relativePath) const
{
    const auto it = m_lookup.constFind(lookupKey(relativePath));
    return it == m_lookup.cend() ? nullptr : &m_entries[it.value()];
}

void SnippetIndex::upsert(const SnippetIndexEntry& entry)
{
    if (entry.relativePath.isEmpty())
        return;
    // A known name is replaced in its place, so the list order stays stable; a new one goes to the
    // end.
    const auto it = m_lookup.constFind(lookupKey(entry.relativePath));
    if (it != m_lookup.cend())
        m_entries[it.value()] = entry;
    else
        m_entries.append(entry);
    rebuildLookups();
}

void SnippetIndex::removeByRelativePath(const QString& relativePath)
{
    const auto it = m_lookup.constFind(lookupKey(relativePath));
    if (it == m_lookup.cend())
        return;
    // Removal shifts the later entries down by one, so their stored positions are wrong until the
    // rebuild.
    m_entries.removeAt(it.value());
    rebuildLookups();
}

// Tells whether an entry may stand in for parsing its file. A file that was only touched fails the
// quick test but matches by CRC; equal size and time are accepted without reading the content.
bool SnippetIndex::entryMatchesFile(const SnippetIndexEntry& entry, const QString& folder) const
{
    if (entry.relativePath.isEmpty() || folder.isEmpty())
        return false;
    const QFileInfo info(QDir(folder).filePath(entry.relativePath));
    if (!info.exists() || !info.isFile())
        return false;
    if (passesQuickTest(entry, info))
        return true;
    quint32 crc = 0;
    return computeFileCrc32(info.filePath(), &crc) && crc == entry.crc32;
}

// Gives the CRC of a file, from the index when its size and time agree and otherwise by reading
// it. The entry is found by bare file name, so the path must belong to the folder this index
// describes.
bool SnippetIndex::crc32ForFile(const QString& filePath, quint32* crc) const
{
    if (!crc)
        return false;
    *crc = 0;
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile())
        return false;
    const SnippetIndexEntry* entry = findByRelativePath(info.fileName());
    if (entry && passesQuickTest(*entry, info)) {
        *crc = entry->crc32;
        return true;
    }
    return computeFileCrc32(filePath, crc);
}

void SnippetIndex::fillSizeAndMtime(SnippetIndexEntry& entry, const QString& filePath)
{
    const QFileInfo info(filePath);
    if (info.exists()) {
        entry.fileSize = info.size();
        entry.mtimeMs = mtimeMsOf(info);
    } else {
        // These are the "not recorded" values, which make the quick test fail for a file that was
        // not there.
        entry.fileSize = -1;
        entry.mtimeMs = 0;
    }
}

// The CRC is the caller's, while size and time are read from disk now. All three must describe the
// same content, or the quick test would later vouch for a CRC that does not fit.
SnippetIndexEntry SnippetIndex::entryFromSnippet(const Snippet& snippet, quint32 crc)
{
    SnippetIndexEntry e;
    e.relativePath = QFileInfo(snippet.filePath).fileName();
    e.crc32 = crc;
    fillSizeAndMtime(e, snippet.filePath);
    e.uuid = snippet.uuid;
    e.name = snippet.name;
    e.category = snippet.category;
    e.datetime = snippet.datetime;
    e.textPreview = snippetTextPreview(snippet.text);
    return e;
}

Snippet SnippetIndex::snippetFromEntry(const SnippetIndexEntry& entry, const QString& filePath)
{
    Snippet s;
    s.filePath = cleanAbsoluteFilePath(filePath);
    s.seed = SnippetCollection::seedFromFilePath(s.filePath);
    s.uuid = entry.uuid.isEmpty() ? Snippet::UUID_NONE : entry.uuid;
    s.name = entry.name;
    s.category = entry.category;
    s.datetime = entry.datetime;
    // This is only the shortened preview, so the result suits listing; saving it as the prompt
    // would lose the rest of the text.
    s.text = entry.textPreview;
    return s;
}

void SnippetIndex::rebuildLookups()
{
    m_lookup.clear();
    for (int i = 0; i < m_entries.size(); ++i) {
        const QString key = lookupKey(m_entries[i].relativePath);
        if (!key.isEmpty())
            m_lookup.insert(key, i); // a later duplicate wins
    }
}

} // namespace vel
