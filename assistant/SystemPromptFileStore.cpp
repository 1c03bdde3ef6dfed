/*
 * Keeps a list of system prompts in memory in step with a folder of JSON files. load() reads the
 * folder in name order, gives each id to the first file that holds it and then renames files to
 * fit their prompts' names. upsert() and remove() change the disk first, touch memory only if that
 * worked, and then emit itemsChanged(). m_idIndex maps an id to its position in m_records and
 * m_fileMap maps it to its file, so the three have to change together. setStoragePath() must come
 * first, since an empty path makes loading and saving fail.
 */
#include "SystemPromptFileStore.h"
#include "assistant_log.h"

#include "vel/core/safe_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>
#include <QSettings>
#include <QtDebug>

#include <sys/stat.h>

namespace vel {

namespace {

// Highest suffix tried for a taken file name; past it firstFreeFilePath settles for the current
// path.
constexpr int kMaxFileNumber = 999999;

QString cleanAbsolute(const QString& path)
{
    // Paths are compared as text, so they need one form: "/p/./a.json" and "/p/a.json" both become
    // "/p/a.json". Symbolic links are not resolved.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool samePath(const QString& a, const QString& b)
{
    // Ignores case on every file system, so two prompts named "Cat" and "cat" get different file
    // names even where the folder could hold both.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Two names of one file (a case-insensitive folder) or two files.
bool sameFileOnDisk(const QString& a, const QString& b)
{
    struct stat sa, sb;
    const QByteArray na = QFile::encodeName(a), nb = QFile::encodeName(b);
    // A path that cannot be read counts as a different file. Device and inode together identify a
    // file, whatever its name.
    if (::stat(na.constData(), &sa) != 0 || ::stat(nb.constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace

SystemPromptFileStore::SystemPromptFileStore(QObject* parent) : QObject(parent) {}

SystemPromptFileStore::~SystemPromptFileStore() = default;

bool SystemPromptFileStore::setStoragePath(const QString& folder)
{
    m_storagePath = folder;
    return ensureStorageDirectory();
}

bool SystemPromptFileStore::ensureStorageDirectory() const
{
    if (m_storagePath.isEmpty())
        return false;
    QDir dir(m_storagePath);
    // Creates the folder itself along with any missing parents.
    return dir.exists() || dir.mkpath(QStringLiteral("."));
}

SystemPromptRecord SystemPromptFileStore::itemById(const QString& id) const
{
    const auto it = m_idIndex.constFind(id);
    // An unknown id gives a default-constructed record, not an error.
    return it == m_idIndex.cend() ? SystemPromptRecord() : m_records.at(it.value());
}

QString SystemPromptFileStore::sanitizeNameForFile(const QString& name)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // Before the last step " Art/Draft? " becomes "Art_Draft_" and "..note" becomes "__note";
    // safe_path_component then has the final say, with "system_prompt" as its fallback.
    QString result = name.trimmed();
    for (QChar& c : result) {
        if (forbidden.contains(c))
            c = QLatin1Char('_');
    }
    // A leading dot would hide the file from the next load.
    for (int i = 0; i < result.size() && result[i] == QLatin1Char('.'); ++i)
        result[i] = QLatin1Char('_');
    return vel::safe_path_component(result, QStringLiteral("system_prompt"));
}

QString SystemPromptFileStore::ownerIdForPath(const QString& path) const
{
    // Knows only files in m_fileMap. An empty answer therefore does not mean that the path is free
    // on disk, which firstFreeFilePath checks separately.
    const QString wanted = cleanAbsolute(path);
    for (auto it = m_fileMap.cbegin(); it != m_fileMap.cend(); ++it) {
        if (samePath(cleanAbsolute(it.value()), wanted))
            return it.key();
    }
    return QString();
}

QString SystemPromptFileStore::chooseFilePathForRecord(const SystemPromptRecord& record, const QString& currentPath,
                                                       const QString& ownerId) const
{
    const QString chosen = firstFreeFilePath(record, currentPath, ownerId);
    // The first file of an id in name order wins a load: a name that sorts
    // after another file of the id would hand the id to that file's text.
    const QString name = QFileInfo(chosen).fileName();
    // Say an id was loaded from "a.json" and also appears in "m.json". Renaming the prompt to "z"
    // would give "z.json", which sorts after "m.json", so the record stays in "a.json"; the name
    // "b" would be accepted.
    for (const QString& shadowed : m_shadowedNames.value(record.id)) {
        if (!currentPath.isEmpty() && name.compare(shadowed) >= 0)
            return cleanAbsolute(currentPath);
    }
    return chosen;
}

QString SystemPromptFileStore::firstFreeFilePath(const SystemPromptRecord& record, const QString& currentPath,
                                                 const QString& ownerId) const
{
    const QString base = sanitizeNameForFile(record.name);
    const QString current = currentPath.isEmpty() ? QString() : cleanAbsolute(currentPath);
    const QDir folder(m_storagePath);
    // For "Cat" the tries are "Cat.json", "Cat_2.json", "Cat_3.json" and so on; there is no "_1".
    for (int n = 1; n <= kMaxFileNumber; ++n) {
        const QString fileName =
            n == 1 ? base + QStringLiteral(".json") : QStringLiteral("%1_%2.json").arg(base).arg(n);
        const QString candidate = cleanAbsolute(folder.filePath(fileName));
        // Reaching the record's own file ends the search, so "Cat_2.json" stays put while
        // "Cat.json" is taken and moves up once it is free. The candidate is returned, not the
        // current path, so a change of case in the name comes through.
        if (!current.isEmpty() && samePath(candidate, current))
            return candidate;
        const QString owner = ownerIdForPath(candidate);
        // A file on disk without an owner counts as taken, so one that load() skipped, for example
        // for broken JSON, is not overwritten.
        if (owner == ownerId || (owner.isEmpty() && !QFileInfo::exists(candidate)))
            return candidate;
    }
    // Empty for a record without a file, which upsert() treats as failure.
    return current;
}

void SystemPromptFileStore::normalizeFileNames()
{
    if (m_storagePath.isEmpty())
        return;
    for (const SystemPromptRecord& record : std::as_const(m_records)) {
        const auto entry = m_fileMap.constFind(record.id);
        if (entry == m_fileMap.cend())
            continue;
        const QString current = entry.value();
        const QString target = chooseFilePathForRecord(record, current, record.id);
        // Names that differ only in case are left alone here; upsert() is what changes them.
        if (target.isEmpty() || samePath(target, current))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::rename does not replace an existing target. The map is updated only when the old
        // file is gone, so after a failure it still points to the old one.
        bool moved = QFile::rename(current, target);
        if (!moved && QFile::copy(current, target))
            moved = QFile::remove(current);
        if (moved)
            m_fileMap.insert(record.id, target);
        else
            qCWarning(assistant_log) << "SystemPromptFileStore: failed to normalize filename" << current
                                     << "->" << target;
    }
}

bool SystemPromptFileStore::load()
{
    // Cleared before the folder is checked, so a failed load leaves an empty store and not the
    // records of an earlier folder.
    m_records.clear();
    m_idIndex.clear();
    m_fileMap.clear();
    m_shadowedNames.clear();
    if (!ensureStorageDirectory())
        return false;
    const QFileInfoList files =
        QDir(m_storagePath).entryInfoList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        SystemPromptRecord record;
        if (!deserializeFromFile(file.absoluteFilePath(), record))
            continue;
        if (m_idIndex.contains(record.id)) {
            m_shadowedNames[record.id].append(file.fileName());
            continue;
        }
        // The size before the append is the position the record is about to get.
        m_idIndex.insert(record.id, int(m_records.size()));
        m_records.append(record);
        m_fileMap.insert(record.id, cleanAbsolute(file.absoluteFilePath()));
    }
    // Runs after the loop because choosing a name needs the owners of all loaded files.
    normalizeFileNames();
    return true;
}

bool SystemPromptFileStore::upsert(const SystemPromptRecord& record)
{
    if (!record.isValid() || !ensureStorageDirectory())
        return false;
    const QString oldPath = m_fileMap.value(record.id);
    const QString newPath = chooseFilePathForRecord(record, oldPath, record.id);
    // A failed write returns before the old file or the lists are touched.
    if (newPath.isEmpty() || !serializeToFile(record, newPath))
        return false;
    // The new file is written before the old one goes. A case-only rename on a
    // case-sensitive folder leaves two files, one of them stale.
    const bool stale = !oldPath.isEmpty() && oldPath != newPath
        && (!samePath(oldPath, newPath) || !sameFileOnDisk(oldPath, newPath));
    // On a case-insensitive folder "Cat.json" and "cat.json" are one file, and removing the old
    // name would delete what was just written; stale is false then. A failed removal is only
    // logged, since the new file already holds the record.
    if (stale && QFileInfo::exists(oldPath) && !QFile::remove(oldPath))
        qCWarning(assistant_log) << "SystemPromptFileStore: failed to remove replaced file" << oldPath;
    const auto position = m_idIndex.constFind(record.id);
    if (position != m_idIndex.cend()) {
        m_records[position.value()] = record;
    } else {
        m_idIndex.insert(record.id, int(m_records.size()));
        m_records.append(record);
    }
    m_fileMap.insert(record.id, newPath);
    emit itemsChanged();
    return true;
}

bool SystemPromptFileStore::remove(const QString& id)
{
    const auto position = m_idIndex.constFind(id);
    if (position == m_idIndex.cend())
        return false;
    const QString path = m_fileMap.value(id);
    // A file that is already missing does not stop the removal, but one that cannot be deleted
    // keeps its record, so memory and disk still agree.
    if (!path.isEmpty() && QFileInfo::exists(path) && !QFile::remove(path)) {
        qCWarning(assistant_log) << "SystemPromptFileStore: failed to remove" << path;
        return false;
    }
    m_records.removeAt(position.value());
    m_fileMap.remove(id);
    m_shadowedNames.remove(id);
    // Later records have moved down by one: after removing position 1, the record at 2 sits at 1,
    // so the old positions are wrong.
    rebuildIndex();
    emit itemsChanged();
    return true;
}

int SystemPromptFileStore::migrateFromLegacyQSettings(QSettings* settings, const QString& key)
{
    // Runs only on an empty store, so it belongs after load(); otherwise prompts already in the
    // folder would go unnoticed.
    if (!settings || key.isEmpty() || !m_records.isEmpty())
        return 0;
    int stored = 0;
    bool allStored = true;
    const QVariantList legacy = settings->value(key).toList();
    for (const QVariant& element : legacy) {
        const QVariantMap map = element.toMap();
        const SystemPromptRecord record{map.value(QStringLiteral("id")).toString().trimmed(),
                                        map.value(QStringLiteral("name")).toString().trimmed(),
                                        map.value(QStringLiteral("text")).toString().trimmed()};
        if (!record.isValid())
            continue;
        // Each stored prompt emits its own itemsChanged, so three prompts give three signals.
        if (upsert(record))
            ++stored;
        else
            allStored = false;
    }
    // The list is the only copy of a prompt that could not be stored.
    if (stored > 0 && allStored)
        settings->remove(key);
    return stored;
}

bool SystemPromptFileStore::serializeToFile(const SystemPromptRecord& record, const QString& path)
{
    const QJsonObject object{{QStringLiteral("formatVersion"), QStringLiteral("1.0")},
                             {QStringLiteral("type"), QStringLiteral("systemprompt")},
                             {QStringLiteral("id"), record.id},
                             {QStringLiteral("name"), record.name},
                             {QStringLiteral("text"), record.text}};
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failed write
    // leaves the earlier file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qCWarning(assistant_log) << "SystemPromptFileStore: cannot open for writing" << path;
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        qCWarning(assistant_log) << "SystemPromptFileStore: short write" << path;
        return false;
    }
    return file.commit();
}

bool SystemPromptFileStore::deserializeFromFile(const QString& path, SystemPromptRecord& record)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(assistant_log) << "SystemPromptFileStore: invalid JSON" << path << error.errorString();
        return false;
    }
    const QJsonObject object = document.object();
    const QJsonValue type = object.value(QLatin1String("type"));
    // A missing type is accepted, and so is " SystemPrompt ", as blanks and case are ignored;
    // another word or a non-string value is refused.
    const bool typeOk = type.isUndefined()
        || (type.isString() && type.toString().trimmed().compare(QLatin1String("systemprompt"), Qt::CaseInsensitive) == 0);
    if (!typeOk) {
        qCWarning(assistant_log) << "SystemPromptFileStore: unexpected type in" << path;
        return false;
    }
    // A value that is not a string, such as the number 7, reads as empty. The record is filled
    // before isValid() decides, so callers must not use it when this returns false.
    record.id = object.value(QLatin1String("id")).toString().trimmed();
    record.name = object.value(QLatin1String("name")).toString().trimmed();
    record.text = object.value(QLatin1String("text")).toString().trimmed();
    return record.isValid();
}

void SystemPromptFileStore::rebuildIndex()
{
    // Relies on ids being unique in m_records, which load() and upsert() ensure; with a duplicate
    // the later position would win.
    m_idIndex.clear();
    for (int i = 0; i < m_records.size(); ++i)
        m_idIndex.insert(m_records[i].id, i);
}

} // namespace vel
