/*
 * Holds the prompts of one folder in memory and keeps the list, the seed lookup and the index on
 * disk in step. A new prompt is written to its file first and joins the list only when that
 * succeeded; the lookup and index entries follow, and the signals come last. A record is known by
 * its seed, the hash of its cleaned path, which m_seedIndex maps to a position in m_snippets. The
 * storage path and default options must be set before prompts are added, since the name and form
 * of the file depend on them.
 */
#include "SnippetCollection.h"

#include "PromptsLog.h"
#include "SnippetFileFormat.h"
#include "SnippetIndex.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>

namespace vel {

// Collections over the same folder share entries here, because the same path gives the same seed.
QMap<QString, SnippetPictureMap> SnippetCollection::s_cachedPictures;

SnippetCollection::SnippetCollection(QObject* parent)
    : QObject(parent)
{
}

// Relative paths are resolved against the working directory, and "." and ".." are folded without
// following symbolic links. "p/../p/a.json" and "p/a.json" therefore give the same seed.
QString cleanAbsoluteFilePath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString SnippetCollection::seedFromFilePath(const QString& path)
{
    const QByteArray utf8 = cleanAbsoluteFilePath(path).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(utf8, QCryptographicHash::Sha1).toHex());
}

void SnippetCollection::setDefaultSnippetOptions(quint32 options)
{
    m_defaultOptions = options;
}

void SnippetCollection::setSnippetCollectionOptions(quint32 options)
{
    m_collectionOptions = options;
}

// Records already held stay as they are until loadSnippets runs. The path is kept even when the
// folder cannot be created.
bool SnippetCollection::setStoragePath(const QString& folder)
{
    m_storagePath = folder;
    return ensureStorageDirectory();
}

QString SnippetCollection::getStoragePath() const
{
    return m_storagePath;
}

bool SnippetCollection::ensureStorageDirectory()
{
    if (m_storagePath.isEmpty())
        return false;
    return QFileInfo(m_storagePath).isDir() || QDir().mkpath(m_storagePath);
}

namespace {

bool writeSnippetFile(Snippet& snippet, SnippetPictureMap pictures, const QString& path, bool asZip)
{
    return asZip ? SnippetCollection::serializeSnippetWithRefPicturesToZip(snippet, std::move(pictures), path)
                 : SnippetCollection::serializeSnippetWithRefPicturesToJson(snippet, std::move(pictures), path);
}

} // namespace

Snippet SnippetCollection::addSnippet(const QString& text, SnippetPictureMap pictures, const QString& name,
                                      const QString& category, const QDateTime& datetime, const QString& uuid,
                                      const QList<SnippetVariant>& variants)
{
    Snippet record;
    record.text = text;
    // The file name is derived from this, so an unnamed prompt is filed under its own text.
    record.name = name.isEmpty() ? text : name;
    record.uuid = uuid;
    record.category = category;
    record.datetime = datetime.isValid() ? datetime : QDateTime::currentDateTime();
    record.options = m_defaultOptions;
    if (variants.isEmpty()) {
        SnippetVariant a;
        a.label = QStringLiteral("A");
        a.text = text;
        record.variants = {a};
    } else {
        record.variants = variants;
    }

    // The path must be settled first, as the seed is its hash and the cache is keyed by the seed.
    // An empty path means that no usable name was found, and the call then fails below.
    const QString path = generateNextSnippetFilePath(record);
    record.seed = path.isEmpty() ? QString() : seedFromFilePath(path);
    const bool cache = record.options & SnippetCollectionOption::CacheReferencePictures;
    // Done before the write because the writer consumes the pictures; a failed write takes the
    // entry out again.
    if (cache && !pictures.isEmpty() && !path.isEmpty())
        s_cachedPictures.insert(record.seed, pictures);

    const bool asZip = record.options & SnippetCollectionOption::StoreAsZip;
    if (path.isEmpty() || !writeSnippetFile(record, std::move(pictures), path, asZip)) {
        qCWarning(prompts_log) << "Failed to save snippet to file" << path;
        if (cache)
            s_cachedPictures.remove(record.seed);
        return Snippet();
    }
    // Must be set before the index update, which does nothing for a record without a path.
    record.filePath = cleanAbsoluteFilePath(path);
    m_snippets.append(record);
    m_seedIndex.insert(record.seed, int(m_snippets.size() - 1));
    // The record was built from the full text, so its file need not be parsed on demand.
    m_fullyLoaded.insert(record.seed);
    upsertIndexEntryForSnippet(record);
    emit snippetAdded(text);
    emit collectionChanged();
    return record;
}

// Sorts a copy: reordering m_snippets itself would make the positions in m_seedIndex wrong.
QList<Snippet> SnippetCollection::getSortedItems(bool byName) const
{
    QList<Snippet> sorted = m_snippets;
    if (byName) {
        std::sort(sorted.begin(), sorted.end(), [](const Snippet& a, const Snippet& b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        return sorted;
    }
    // A total order, so the sort stays well-defined with mixed valid and
    // invalid dates: undated records count as oldest, among themselves by seed.
    std::sort(sorted.begin(), sorted.end(), [](const Snippet& a, const Snippet& b) {
        // Records dated 2 May, undated and 1 May come out as undated, 1 May, 2 May.
        const bool aValid = a.datetime.isValid();
        const bool bValid = b.datetime.isValid();
        if (aValid != bValid)
            return !aValid;
        if (aValid && a.datetime != b.datetime)
            return a.datetime < b.datetime;
        return a.seed < b.seed;
    });
    return sorted;
}

// Only the range is checked here, not whether the record at that position still has this seed.
int SnippetCollection::positionOfSeed(const QString& seed) const
{
    const int position = m_seedIndex.value(seed, -1);
    return position >= 0 && position < m_snippets.size() ? position : -1;
}

// Needed after a change that shifts positions, such as a removal; an append can simply insert the
// last position.
void SnippetCollection::rebuildSeedIndex()
{
    m_seedIndex.clear();
    for (int i = 0; i < m_snippets.size(); ++i)
        m_seedIndex.insert(m_snippets[i].seed, i);
}

// Call this after the prompt file has been written, since the checksum is taken from the file on
// disk. If it cannot be computed, the index stays as it was. Each call reads and saves the whole
// index, which is why loadSnippets carries a single index through its loop instead.
void SnippetCollection::upsertIndexEntryForSnippet(const Snippet& snippet)
{
    quint32 crc = 0;
    if (m_storagePath.isEmpty() || snippet.filePath.isEmpty() || !computeFileCrc32(snippet.filePath, &crc))
        return;
    SnippetIndex index;
    index.loadFromDirectory(m_storagePath);
    index.upsert(SnippetIndex::entryFromSnippet(snippet, crc));
    index.saveToDirectory(m_storagePath);
}

void SnippetCollection::removeIndexEntryForSnippet(const Snippet& snippet)
{
    if (m_storagePath.isEmpty())
        return;
    SnippetIndex index;
    index.loadFromDirectory(m_storagePath);
    // Entries are keyed by the bare file name, relative to the storage folder.
    index.removeByRelativePath(QFileInfo(snippet.filePath).fileName());
    index.saveToDirectory(m_storagePath);
}

} // namespace vel
