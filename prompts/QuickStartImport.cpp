/*
 * Brings a built-in prompt tree into an installed folder and keeps that folder's index files in
 * step. A run first lists the installed prompts by uuid and by file name, then deletes those
 * without a uuid, then walks the source tree and handles its files one at a time. importOneFile
 * works out where the installed copy lies and leaves it, replaces it or creates it. The Run object
 * carries the lists, the folder indexes, the record of installed CRCs and the counters from file
 * to file; the record is written only after a complete walk.
 */
#include "QuickStartImport.h"

#include "PromptsLog.h"
#include "QuickStartLocalPaths.h"
#include "SnippetCollection.h"
#include "SnippetIndex.h"

#include "vel/core/atomic_file_writer.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace vel {

namespace {

bool isIndexFileName(const QString& name)
{
    return name.compare(kSnippetIndexFileName, Qt::CaseInsensitive) == 0;
}

QString cleanAbsolute(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void setUuid(QuickStartFileMeta& meta, const QString& uuid)
{
    const QString trimmed = uuid.trimmed();
    // UUID_NONE counts as no uuid, so files carrying it are not matched with each other.
    meta.hasUuid = !trimmed.isEmpty() && trimmed != Snippet::UUID_NONE;
    meta.uuid = meta.hasUuid ? trimmed : QString();
}

// The folder indexes of one run, each loaded on first use.
class FolderIndexCache
{
public:
    // The pointer leads into the hash, so use it at once: a call for another folder may insert and
    // move the stored indexes.
    SnippetIndex* forFile(const QString& filePath)
    {
        const QString folder = QDir::cleanPath(QFileInfo(filePath).absolutePath());
        auto it = m_indexes.find(folder);
        if (it == m_indexes.end()) {
            it = m_indexes.insert(folder, SnippetIndex());
            it->loadFromDirectory(folder);
        }
        return &it.value();
    }
    void saveAll() const
    {
        for (auto it = m_indexes.cbegin(); it != m_indexes.cend(); ++it)
            it->saveToDirectory(it.key());
    }

private:
    QHash<QString, SnippetIndex> m_indexes;
};

// Which built-in content was installed for each uuid: an installed file whose
// CRC differs from it was edited by the user and is not overwritten.
class InstalledRecord
{
public:
    explicit InstalledRecord(const QString& root) : m_path(QDir(root).filePath(kQuickStartInstalledRecordName))
    {
        // A missing or unparsable record leaves the object empty; uuids then come in as the run
        // calls remember.
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly))
            m_crcs = QJsonDocument::fromJson(file.readAll()).object();
    }
    void remember(const QString& uuid, quint32 crc)
    {
        // Widened to qint64 so that a CRC above 2147483647 is stored as a positive number;
        // editedByUser narrows it back.
        if (!uuid.isEmpty())
            m_crcs.insert(uuid, qint64(crc));
    }
    bool editedByUser(const QuickStartFileMeta& installed) const
    {
        // Without a uuid, a CRC or a recorded value there is nothing to compare, so the file
        // counts as unedited.
        if (!installed.hasUuid || !installed.hasCrc || !m_crcs.contains(installed.uuid))
            return false;
        return quint32(m_crcs.value(installed.uuid).toInteger()) != installed.crc32;
    }
    void save() const
    {
        write_file_atomically(m_path, QJsonDocument(m_crcs).toJson(QJsonDocument::Compact));
    }

private:
    QString m_path;
    QJsonObject m_crcs;
};

// The installed file is replaced in one rename: a crash or a full disk leaves
// the old copy or the new one, never none.
bool copyReplacing(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    atomic_file_writer out(target);
    if (!out.is_valid())
        return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(qint64(1) << 20);
        // An empty read before the end means a read error. Returning here skips commit, the step
        // that puts the new file in place.
        if (chunk.isEmpty() || !out.write(chunk))
            return false;
    }
    return in.error() == QFileDevice::NoError && out.commit();
}

void recordCrc(SnippetIndex* index, const QString& filePath, quint32 crc)
{
    SnippetIndexEntry entry;
    const QString name = QFileInfo(filePath).fileName();
    // Starting from the present entry keeps its other fields, such as the uuid; a new entry would
    // lack them.
    if (const SnippetIndexEntry* present = index->findByRelativePath(name))
        entry = *present;
    entry.relativePath = name;
    entry.crc32 = crc;
    SnippetIndex::fillSizeAndMtime(entry, filePath);
    index->upsert(entry);
}

QuickStartExistingFileIndex buildExistingIndex(const QString& root, FolderIndexCache& cache)
{
    QuickStartExistingFileIndex result;
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return result;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = cleanAbsolute(it.next());
        const QString name = QFileInfo(path).fileName();
        if (isIndexFileName(name))
            continue;
        // Names are listed before the file is read, so files that are no valid prompts are in this
        // map too. For equal names the first one found stays.
        const QString lower = name.toLower();
        if (!lower.isEmpty() && !result.pathByFileName.contains(lower))
            result.pathByFileName.insert(lower, path);
        const QuickStartFileMeta meta = readQuickStartFileMeta(path, cache.forFile(path), true);
        if (!meta.valid)
            continue;
        if (!meta.hasUuid)
            result.pathsWithoutUuid << path;
        else if (!result.pathByUuid.contains(meta.uuid))
            result.pathByUuid.insert(meta.uuid, path);
    }
    return result;
}

bool removeFilesWithoutUuid(QuickStartExistingFileIndex& existing)
{
    for (const QString& path : std::as_const(existing.pathsWithoutUuid)) {
        if (QFileInfo::exists(path) && !QFile::remove(path)) {
            qCWarning(prompts_log, "Quick Start extract: failed to remove '%s'.", path.toUtf8().constData());
            return false;
        }
        const QString lower = QFileInfo(path).fileName().toLower();
        // The name may belong to another file found earlier, so the entry goes only if it points
        // to this path.
        if (existing.pathByFileName.value(lower) == path)
            existing.pathByFileName.remove(lower);
        existing.pathByUuid.removeIf([&](const auto& entry) { return entry.value() == path; });
    }
    return true;
}

enum class Step { Next, Stop };

// The members are filled by position in extractQuickStartPromptsFromDirectory, so a change of
// their order has to be made there too.
struct Run
{
    QDir sourceRoot;
    QDir targetRoot;
    QuickStartExistingFileIndex existing;
    FolderIndexCache indexes;
    InstalledRecord installed;
    QuickStartExtractStats stats;
};

bool crcKnownToIndex(Run& run, const QString& path, quint32 crc)
{
    quint32 known = 0;
    return run.indexes.forFile(path)->crc32ForFile(path, &known) && known == crc;
}

// Whether an installed file lies at the mirrored path of a built-in file: it
// is that built-in's copy, whatever its name shares with another one.
bool isMirrorOfBuiltIn(const Run& run, const QString& installed)
{
    // With target root /t, /t/a/x.json gives a/x.json, and the test is whether the source root
    // holds a file a/x.json. A path outside the target root starts with ".." and is no mirror.
    const QString relative = run.targetRoot.relativeFilePath(installed);
    return !relative.startsWith(QLatin1String("..")) && QFileInfo(run.sourceRoot.filePath(relative)).isFile();
}

// Where the built-in's copy is now: the file with its uuid, else its mirrored
// path, else (a prompt the user moved) the file of its name, unless that lies
// at another built-in's mirrored path and so is that built-in's copy.
QString installedLocation(const Run& run, const QuickStartFileMeta& source, const QString& lower,
                          const QString& mirrored)
{
    QString location = mirrored;
    if (source.hasUuid && !run.existing.pathByUuid.value(source.uuid).isEmpty())
        location = run.existing.pathByUuid.value(source.uuid);
    const QString byName = run.existing.pathByFileName.value(lower);
    // The name is tried only when no uuid led elsewhere and nothing lies at the mirrored path. For
    // a built-in a/x.json that the user moved to b/x.json, b/x.json is taken unless the source
    // tree has its own b/x.json.
    if (localPathsReferToSameFile(location, mirrored) && !QFileInfo::exists(location) && !byName.isEmpty()
        && !isMirrorOfBuiltIn(run, byName))
        location = byName;
    return location;
}

Step importOneFile(Run& run, const QString& source, const QString& mirrored)
{
    quint32 sourceCrc = 0;
    if (!computeFileCrc32(source, &sourceCrc)) {
        qCWarning(prompts_log, "Quick Start extract: failed to CRC source '%s'.",
                  source.toUtf8().constData());
        return Step::Next;
    }
    const QString lower = QFileInfo(source).fileName().toLower();

    // Quick path: the copy in its usual place already has the source's CRC, so the source need not
    // be parsed. The CRC is still noted in the record, which lets a later edit be noticed.
    if (QFileInfo::exists(mirrored) && crcKnownToIndex(run, mirrored, sourceCrc)) {
        recordCrc(run.indexes.forFile(mirrored), mirrored, sourceCrc);
        run.existing.pathByFileName.insert(lower, mirrored);
        ++run.stats.filesAlreadyPresent;
        const QuickStartFileMeta meta = readQuickStartFileMeta(mirrored, run.indexes.forFile(mirrored), false);
        if (meta.hasUuid)
            run.installed.remember(meta.uuid, sourceCrc);
        return Step::Next;
    }

    // A null index makes this read the file itself and keeps index entries from being made for the
    // source tree.
    QuickStartFileMeta sourceMeta = readQuickStartFileMeta(source, nullptr, false);
    if (!sourceMeta.valid) {
        qCWarning(prompts_log, "Quick Start extract: failed to read source metadata '%s'.",
                  source.toUtf8().constData());
        return Step::Next;
    }
    sourceMeta.crc32 = sourceCrc;
    sourceMeta.hasCrc = true;

    const QString location = installedLocation(run, sourceMeta, lower, mirrored);

    const bool exists = QFileInfo::exists(location);
    if (exists && !localPathsReferToSameFile(location, mirrored) && crcKnownToIndex(run, location, sourceCrc)) {
        recordCrc(run.indexes.forFile(location), location, sourceCrc);
        run.existing.pathByFileName.insert(lower, location);
        if (sourceMeta.hasUuid) {
            run.existing.pathByUuid.insert(sourceMeta.uuid, location);
            run.installed.remember(sourceMeta.uuid, sourceCrc);
        }
        ++run.stats.filesAlreadyPresent;
        return Step::Next;
    }
    if (exists) {
        const QuickStartFileMeta installedMeta = readQuickStartFileMeta(location, run.indexes.forFile(location), true);
        ++run.stats.filesAlreadyPresent;
        // Both tests must allow the overwrite. With equal uuids, a recorded CRC of 100, an
        // installed 100 and a source 200, the file is replaced; an installed 150 was edited and
        // stays. The record keeps 100 in that case, so the next run still sees the edit.
        if (!shouldCopyQuickStartFile(sourceMeta, installedMeta, true) || run.installed.editedByUser(installedMeta))
            return Step::Next;
    }

    QDir().mkpath(QFileInfo(location).absolutePath());
    if (!copyReplacing(source, location)) {
        qCWarning(prompts_log, "Quick Start extract: failed to copy '%s' -> '%s'.",
                  source.toUtf8().constData(), location.toUtf8().constData());
        return Step::Stop;
    }
    // Built-in files may be read-only; the user edits the copy in place.
    QFile(location).setPermissions(QFile(location).permissions() | QFileDevice::WriteOwner);
    run.existing.pathByFileName.insert(lower, location);
    if (sourceMeta.hasUuid) {
        run.existing.pathByUuid.insert(sourceMeta.uuid, location);
        run.installed.remember(sourceMeta.uuid, sourceCrc);
    }
    // Called for its effect on the index, not for its result: with update true, the new copy's
    // data can enter the index of its folder.
    readQuickStartFileMeta(location, run.indexes.forFile(location), true);
    ++run.stats.filesCopied;
    return Step::Next;
}

} // namespace

QuickStartFileMeta readQuickStartFileMeta(const QString& path, SnippetIndex* index, bool update)
{
    QuickStartFileMeta meta;
    meta.path = cleanAbsolute(path);
    const QFileInfo info(meta.path);
    if (!info.isFile())
        return meta;

    if (index) {
        const SnippetIndexEntry* entry = index->findByRelativePath(info.fileName());
        if (entry && index->entryMatchesFile(*entry, info.absolutePath())) {
            meta.valid = true;
            meta.crc32 = entry->crc32;
            meta.hasCrc = true;
            setUuid(meta, entry->uuid);
            return meta;
        }
    }
    // The CRC is taken before parsing, so a file that does not load can have a CRC while valid
    // stays false.
    meta.hasCrc = computeFileCrc32(meta.path, &meta.crc32);
    Snippet snippet;
    if (!SnippetCollection::loadSnippetFromFile(meta.path, snippet))
        return meta;
    meta.valid = true;
    setUuid(meta, snippet.uuid);
    if (index && update && meta.hasCrc) {
        snippet.filePath = meta.path;
        SnippetIndexEntry entry = SnippetIndex::entryFromSnippet(snippet, meta.crc32);
        entry.relativePath = info.fileName();
        SnippetIndex::fillSizeAndMtime(entry, meta.path);
        index->upsert(entry);
    }
    return meta;
}

bool shouldCopyQuickStartFile(const QuickStartFileMeta& source, const QuickStartFileMeta& installed,
                              bool installedExists)
{
    if (!installedExists)
        return true;
    // If either side cannot be read as a prompt, the installed file is left alone.
    if (!source.valid || !installed.valid)
        return false;
    if (source.hasCrc && installed.hasCrc && source.crc32 == installed.crc32)
        return false;
    if (!installed.hasUuid)
        return true;
    // A different uuid means a different prompt at that place, which must not be overwritten.
    return source.hasUuid && source.uuid == installed.uuid;
}

QuickStartExistingFileIndex buildQuickStartExistingFileIndex(const QString& root)
{
    // Reading the files also renews index entries, which is why the cache is saved although the
    // caller gets just the list.
    FolderIndexCache cache;
    QuickStartExistingFileIndex result = buildExistingIndex(root, cache);
    cache.saveAll();
    return result;
}

bool extractQuickStartPromptsFromDirectory(const QString& sourceRoot, const QString& targetRoot,
                                           QuickStartExtractStats* stats)
{
    if (stats)
        *stats = QuickStartExtractStats();
    if (sourceRoot.isEmpty() || targetRoot.isEmpty() || !QFileInfo(sourceRoot).isDir()
        || !QDir().mkpath(targetRoot))
        return false;

    Run run{QDir(sourceRoot), QDir(targetRoot), {}, {}, InstalledRecord(targetRoot), {}};
    run.existing = buildExistingIndex(targetRoot, run.indexes);
    run.indexes.saveAll();
    // Has to come before the walk: a path left in the lists after its file is deleted would
    // mislead the search for installed copies.
    if (!removeFilesWithoutUuid(run.existing))
        return false;

    QDirIterator it(sourceRoot, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // For example, /s/a/x.json below source root /s becomes /t/a/x.json below target root /t.
        const QString mirrored =
            QDir::cleanPath(run.targetRoot.absoluteFilePath(run.sourceRoot.relativeFilePath(entry.filePath())));
        if (entry.isDir()) {
            if (!QDir().mkpath(mirrored)) {
                qCWarning(prompts_log, "Quick Start extract: failed to create directory '%s'.",
                          mirrored.toUtf8().constData());
                return false;
            }
            continue;
        }
        if (!entry.isFile() || isIndexFileName(entry.fileName()))
            continue;
        const Step step = importOneFile(run, cleanAbsolute(entry.filePath()), mirrored);
        ++run.stats.filesSeen;
        if (step == Step::Stop)
            return false;
    }
    run.indexes.saveAll();
    run.installed.save();
    // Filled only here, so a run that returns false leaves the zeros set at the start.
    if (stats)
        *stats = run.stats;
    return true;
}

} // namespace vel
