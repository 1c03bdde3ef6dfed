/*
 * Holds one prompt collection per category and keeps categories, their folders and their prompts
 * in step. A directory scan supplies the map from category to collection; single categories can
 * then be reloaded, inserted or renamed. Map values may be null, so code that walks the map tests
 * each one. Changes in a child collection are gathered into one collectionChanged signal per turn
 * of the event loop, while a full load emits at once. Renaming a category moves its folder first,
 * then rewrites its prompts, and changes the map key last.
 */
#include "SnippetMultiCollection.h"

#include "SnippetCollection.h"
#include "SnippetsUtils.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace vel {

namespace {

// Falls back to moving the files one by one when the folder cannot be renamed.
bool moveFolderContents(const QString& from, const QString& to)
{
    // Files from subfolders land directly in the target: "old/sub/x.json" becomes "new/x.json".
    // QFile::rename does not overwrite, so a name already taken there ends the move with false.
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (!QFile::rename(file, QDir(to).filePath(QFileInfo(file).fileName())))
            return false;
    }
    QDir().rmdir(from);
    return true;
}

} // namespace

SnippetMultiCollection::SnippetMultiCollection(QObject* parent) : QObject(parent) {}

void SnippetMultiCollection::loadFromDirectoryLayout(const QString& root, quint32 options, SnippetLoadDepth depth)
{
    // deleteLater lets slots that are still running on an old collection finish; the map itself is
    // replaced right below.
    for (SnippetCollection* collection : std::as_const(m_collections))
        if (collection)
            collection->deleteLater();
    m_collections = SnippetsUtils::scanAndOrganizeSnippetsByCategory(root, this, options);
    for (SnippetCollection* collection : std::as_const(m_collections)) {
        if (!collection)
            continue;
        // Loading comes before connecting, so the signals of the children's first load are not
        // forwarded; the single emit at the end covers them.
        collection->loadSnippets(depth);
        connectChild(collection);
    }
    emit collectionChanged();
}

// Reloads one category and creates its folder and collection if there is none yet. A blank name
// loads nothing but still schedules the signal. An existing collection stays the same object, so
// pointers to it remain valid.
void SnippetMultiCollection::reloadCategoryFromDirectoryLayout(const QString& root, const QString& category,
                                                               quint32 options, SnippetLoadDepth depth)
{
    const QString key = category.trimmed();
    if (key.isEmpty()) {
        scheduleCollectionChangedEmit();
        return;
    }
    SnippetCollection* collection = m_collections.value(key);
    if (collection) {
        collection->setSnippetCollectionOptions(options);
    } else {
        const QString folder = folderForCategory(root, key);
        QDir().mkpath(folder);
        collection = new SnippetCollection(this);
        collection->setStoragePath(folder);
        collection->setSnippetCollectionOptions(options);
        m_collections.insert(key, collection);
        // Here the child is connected before it loads; its signals and the call below still merge
        // into one through the pending flag.
        connectChild(collection);
    }
    collection->loadSnippets(depth);
    scheduleCollectionChangedEmit();
}

void SnippetMultiCollection::insert(const QString& key, SnippetCollection* collection)
{
    m_collections.insert(key, collection);
    if (collection)
        connectChild(collection);
    scheduleCollectionChangedEmit();
}

bool SnippetMultiCollection::renameKey(const QString& oldKey, const QString& newKey)
{
    // An existing new key is refused because inserting over it would drop that category's
    // collection from the map.
    if (oldKey.isEmpty() || newKey.isEmpty() || oldKey == newKey || !m_collections.contains(oldKey)
        || m_collections.contains(newKey))
        return false;
    m_collections.insert(newKey, m_collections.take(oldKey));
    scheduleCollectionChangedEmit();
    return true;
}

// Tells whether a category other than `oldKey` occupies the folder. The path is compared as it
// stands, so callers must pass it cleaned.
bool SnippetMultiCollection::folderUsedByOtherCategory(const QString& oldKey, const QString& folder) const
{
    for (auto it = m_collections.cbegin(); it != m_collections.cend(); ++it) {
        if (it.key() == oldKey)
            continue;
        if (it.value() && QDir::cleanPath(it.value()->getStoragePath()) == folder)
            return true;
        // A category without a collection has no storage path to compare, so the folder name it
        // would get is compared with the last part of the path.
        if (!it.value() && SnippetsUtils::categoryFolderName(it.key()) == QFileInfo(folder).fileName())
            return true;
    }
    return false;
}

// Returns the new folder path, or an empty string if the rename did not go through. Both names
// must be non-empty and different, the old one must have a collection, and the new one must be
// unused.
QString SnippetMultiCollection::renameCategory(const QString& oldKey, const QString& newName, const QString& root)
{
    if (oldKey.isEmpty() || newName.isEmpty() || oldKey == newName || !m_collections.contains(oldKey)
        || m_collections.contains(newName))
        return {};
    SnippetCollection* collection = m_collections.value(oldKey);
    if (!collection)
        return {};

    const QString oldPath = QDir::cleanPath(collection->getStoragePath());
    const QString newPath = SnippetsUtils::categoryFolderPath(root, newName);
    // Renaming onto another category's folder would merge the two and relabel its prompts.
    if (newPath != oldPath && folderUsedByOtherCategory(oldKey, newPath))
        return {};

    if (newPath != oldPath) {
        // Two names can lead to the same folder, in which case nothing is moved. If the old folder
        // does not exist, the new one is just created.
        if (QFileInfo(oldPath).isDir()) {
            QDir rootDir(root);
            if (!rootDir.rename(QFileInfo(oldPath).fileName(), QFileInfo(newPath).fileName())
                && !moveFolderContents(oldPath, newPath))
                return {};
        } else {
            QDir().mkpath(newPath);
        }
    }

    // The collection must point to the new folder before it reloads, or it would look for its
    // files in the old place. The full depth is needed because index entries carry only text
    // previews.
    collection->setStoragePath(newPath);
    collection->loadSnippets(SnippetLoadDepth::Full);
    bool allUpdated = true;
    // Works on a copy of the list, since updating a prompt may change the collection's own items.
    const QList<Snippet> items = collection->getItems();
    // The update stands to the left of && so that it runs for each prompt even after one has
    // failed; the other way round, the first failure would skip the rest.
    for (const Snippet& snippet : items)
        allUpdated = collection->updateSnippetCategory(snippet.seed, newName) && allUpdated;
    collection->loadSnippets(SnippetLoadDepth::Full);

    // The key changes only after every prompt has taken the new category.
    if (allUpdated && renameKey(oldKey, newName))
        return newPath;
    return {};
}

// Finds a prompt by its seed, looking first in the category `key` and then in all the others, so a
// wrong or outdated key only costs time. Either output may be null; both are reset first, so on
// false they hold null and an empty record.
bool SnippetMultiCollection::tryGetBySeed(const QString& key, const QString& seed, SnippetCollection** collection,
                                          Snippet* snippet)
{
    if (collection)
        *collection = nullptr;
    if (snippet)
        *snippet = Snippet();
    if (seed.isEmpty())
        return false;

    auto tryOne = [&](SnippetCollection* candidate) {
        Snippet found;
        if (!candidate || !candidate->tryGetFullyLoadedSnippet(seed, &found))
            return false;
        if (collection)
            *collection = candidate;
        if (snippet)
            *snippet = found;
        return true;
    };
    // value() gives null for an unknown key, which tryOne treats as not found.
    if (!key.isEmpty() && tryOne(m_collections.value(key)))
        return true;
    for (SnippetCollection* candidate : std::as_const(m_collections))
        if (tryOne(candidate))
            return true;
    return false;
}

bool SnippetMultiCollection::tryGetBySeed(const QString& seed, SnippetCollection** collection, Snippet* snippet)
{
    return tryGetBySeed(QString(), seed, collection, snippet);
}

QString SnippetMultiCollection::keyForCollection(const SnippetCollection* collection) const
{
    if (!collection)
        return {};
    for (auto it = m_collections.cbegin(); it != m_collections.cend(); ++it)
        if (it.value() == collection)
            return it.key();
    return {};
}

// Gives a category's present folder, or picks a free one for a category without a collection.
// Candidates are numbered from 1: if the first is used by another category, the second is tried,
// and so on. Nothing is created on disk.
QString SnippetMultiCollection::folderForCategory(const QString& root, const QString& key) const
{
    if (SnippetCollection* collection = m_collections.value(key))
        return QDir::cleanPath(collection->getStoragePath());
    const QDir rootDir(root);
    QString path;
    // The empty path forces the first pass, since there is no candidate to test before it.
    for (int n = 1; path.isEmpty() || folderUsedByOtherCategory(key, path); ++n)
        path = QDir::cleanPath(rootDir.absoluteFilePath(SnippetsUtils::numberedCategoryFolderName(key, n)));
    return path;
}

void SnippetMultiCollection::connectChild(SnippetCollection* collection)
{
    // The unique connection keeps a collection that is inserted twice from being connected twice.
    connect(collection, &SnippetCollection::collectionChanged, this,
            &SnippetMultiCollection::scheduleCollectionChangedEmit, Qt::UniqueConnection);
}

void SnippetMultiCollection::scheduleCollectionChangedEmit()
{
    // Ten changes in a row lead to one signal: the first starts the timer and the other nine
    // return here.
    if (m_emitPending)
        return;
    m_emitPending = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before emitting, so a slot that changes a collection again can
        // schedule a further signal.
        m_emitPending = false;
        emit collectionChanged();
    });
}

} // namespace vel
