// Loading a collection's folder, single files and records on demand.
#include "PromptsLog.h"
#include "SnippetCollection.h"
#include "SnippetIndex.h"

#include "vel/core/atomic_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtDebug>

namespace vel {

namespace {

// Hidden files are prompts too (".NET tips.json"); only our own temporaries are not.
QFileInfoList listFiles(const QString& folder, const QString& pattern)
{
    QFileInfoList files = QDir(folder).entryInfoList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
    // The filter also deletes: every temporary is left out of the list, but only an abandoned one
    // is removed from disk, as another may belong to a write still in progress.
    files.removeIf([](const QFileInfo& info) {
        if (!is_atomic_write_temporary(info.fileName()))
            return false;
        // What a killed process left goes when the library is read.
        if (is_abandoned_atomic_write_temporary(info))
            QFile::remove(info.absoluteFilePath());
        return true;
    });
    return files;
}

} // namespace

// At metadata depth the index is tried first, and the file is parsed only when no entry matches
// it. A caller that loads many files passes its own index; otherwise one is read from the storage
// folder for this call. `fromIndex` tells the caller that the record was not parsed from its file
// and may hold just a preview of the text.
bool SnippetCollection::loadOneSnippetFile(const QString& path, SnippetLoadDepth depth, Snippet& out,
                                           bool* fromIndex, SnippetIndex* index) const
{
    out = Snippet();
    if (fromIndex)
        *fromIndex = false;
    if (depth == SnippetLoadDepth::Metadata) {
        SnippetIndex ownIndex;
        SnippetIndex* usable = index;
        if (!usable && ownIndex.loadFromDirectory(m_storagePath))
            usable = &ownIndex;
        const SnippetIndexEntry* entry = usable ? usable->findByRelativePath(QFileInfo(path).fileName()) : nullptr;
        // A file changed since it was indexed fails this test and is parsed below.
        if (entry && usable->entryMatchesFile(*entry, m_storagePath)) {
            out = SnippetIndex::snippetFromEntry(*entry, path);
            out.options = m_defaultOptions;
            if (fromIndex)
                *fromIndex = true;
            return true;
        }
    }
    if (!loadSnippetFromFile(path, out))
        return false;
    out.options = m_defaultOptions;
    return true;
}

// A file that cannot be loaded is logged and skipped, so it does not stop the rest of the folder.
// m_seedIndex is not touched here; the caller rebuilds it after the last file.
void SnippetCollection::loadFileIntoList(const QString& path, SnippetLoadDepth depth, SnippetIndex& index,
                                         bool& dirty)
{
    Snippet record;
    bool fromIndex = false;
    if (!loadOneSnippetFile(path, depth, record, &fromIndex, &index)) {
        qCWarning(prompts_log) << "Failed to load snippet from:" << path;
        return;
    }
    record.options = m_defaultOptions;
    m_snippets.append(record);
    // Parsing gave the complete record, so it is marked as loaded and its index entry is renewed.
    // `dirty` makes the caller save the index once at the end.
    if (!fromIndex) {
        m_fullyLoaded.insert(record.seed);
        quint32 crc = 0;
        if (computeFileCrc32(path, &crc))
            index.upsert(SnippetIndex::entryFromSnippet(record, crc));
        dirty = true;
        return;
    }
    const SnippetIndexEntry* entry = index.findByRelativePath(QFileInfo(path).fileName());
    // The entry matched but lacks a size or time, for example a size of -1 or a time of 0. Both
    // are filled in so that the next load finds them.
    if (entry && (entry->fileSize < 0 || entry->mtimeMs < 1)) {
        // A copy, because `entry` points into the index that upsert changes.
        SnippetIndexEntry refreshed = *entry;
        SnippetIndex::fillSizeAndMtime(refreshed, path);
        index.upsert(refreshed);
        dirty = true;
    }
}

bool SnippetCollection::loadSnippets(SnippetLoadDepth depth)
{
    if (!ensureStorageDirectory()) {
        qCWarning(prompts_log) << "Failed to ensure storage directory exists:" << m_storagePath;
        return false;
    }
    // Files may have changed since their pictures were cached. This must run before the list is
    // cleared, as the seeds come from it.
    for (const Snippet& s : std::as_const(m_snippets))
        s_cachedPictures.remove(s.seed);
    m_snippets.clear();
    m_seedIndex.clear();
    m_fullyLoaded.clear();

    SnippetIndex index;
    // Without a readable index one is built from the parsed files and saved below.
    bool dirty = !index.loadFromDirectory(m_storagePath);

    // Without the zip option this list is empty, so no JSON file is hidden by a zip.
    const QFileInfoList zips = (m_collectionOptions & SnippetCollectionOption::StoreAsZip)
        ? listFiles(m_storagePath, QStringLiteral("*.zip"))
        : QFileInfoList();
    // "a.zip" hides "a.json", but "a.v2.json" has the base name "a.v2" and is still loaded.
    QSet<QString> zipBaseNames;
    for (const QFileInfo& zip : zips) {
        zipBaseNames.insert(zip.completeBaseName());
        loadFileIntoList(zip.absoluteFilePath(), depth, index, dirty);
    }
    // A zip hides only the JSON file of exactly its own name.
    for (const QFileInfo& json : listFiles(m_storagePath, QStringLiteral("*.json"))) {
        if (json.fileName().compare(kSnippetIndexFileName, Qt::CaseInsensitive) == 0
            || zipBaseNames.contains(json.completeBaseName()))
            continue;
        loadFileIntoList(json.absoluteFilePath(), depth, index, dirty);
    }

    // Drops index entries that have no loaded record: files that are gone, could not be read or
    // are hidden by a zip. The loop runs over a copy of the entries, so removing from the index
    // does not disturb it.
    QSet<QString> loadedNames;
    for (const Snippet& s : std::as_const(m_snippets))
        loadedNames.insert(QFileInfo(s.filePath).fileName());
    const QList<SnippetIndexEntry> entries = index.entries();
    for (const SnippetIndexEntry& entry : entries) {
        if (!loadedNames.contains(entry.relativePath)) {
            index.removeByRelativePath(entry.relativePath);
            dirty = true;
        }
    }
    if (dirty)
        index.saveToDirectory(m_storagePath);

    // Comes before the signal so that receivers can already look up seeds.
    rebuildSeedIndex();
    emit collectionChanged();
    return true;
}

// Replaces a record taken from the index with the one parsed from its file. The position does not
// change, so the seed lookup stays valid, and no signal is emitted.
bool SnippetCollection::ensureSnippetFullyLoaded(const QString& seed)
{
    if (seed.isEmpty())
        return false;
    if (m_fullyLoaded.contains(seed))
        return true;
    const int position = positionOfSeed(seed);
    if (position < 0)
        return false;
    const Snippet& old = m_snippets[position];
    if (old.filePath.isEmpty() || !QFileInfo::exists(old.filePath)) {
        qCWarning(prompts_log) << "ensureSnippetFullyLoaded: missing file for seed" << seed;
        return false;
    }
    Snippet parsed;
    if (!loadSnippetFromFile(old.filePath, parsed)) {
        qCWarning(prompts_log) << "ensureSnippetFullyLoaded: failed to load" << old.filePath;
        return false;
    }
    // `old` refers to the list element that is overwritten below, so its values must be taken
    // first. Options of 0 count as unset and give way to the defaults.
    parsed.options = old.options ? old.options : m_defaultOptions;
    parsed.seed = old.seed;
    m_snippets[position] = parsed;
    m_fullyLoaded.insert(seed);
    upsertIndexEntryForSnippet(parsed);
    return true;
}

// `out` is cleared first, so a failed call leaves an empty record in it. It may be null when only
// the loading matters.
bool SnippetCollection::tryGetFullyLoadedSnippet(const QString& seed, Snippet* out)
{
    if (out)
        *out = Snippet();
    if (!ensureSnippetFullyLoaded(seed))
        return false;
    const int position = positionOfSeed(seed);
    if (out && position >= 0)
        *out = m_snippets[position];
    return position >= 0;
}

} // namespace vel
