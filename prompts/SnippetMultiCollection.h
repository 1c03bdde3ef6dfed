#pragma once

#include "Snippet.h"
#include "SnippetLoadDepth.h"

#include <QMap>
#include <QObject>
#include <QString>

namespace vel {

class SnippetCollection;

// A tree of category folders in memory: category key -> its collection. The
// change signals of the categories merge into one per pass of the event loop.
class SnippetMultiCollection : public QObject
{
    Q_OBJECT
public:
    explicit SnippetMultiCollection(QObject* parent = nullptr);

    void loadFromDirectoryLayout(const QString& root, quint32 options, SnippetLoadDepth depth);
    void reloadCategoryFromDirectoryLayout(const QString& root, const QString& category, quint32 options,
                                           SnippetLoadDepth depth);

    void insert(const QString& key, SnippetCollection* collection);
    bool contains(const QString& key) const { return m_collections.contains(key); }
    SnippetCollection*& operator[](const QString& key) { return m_collections[key]; }
    const QMap<QString, SnippetCollection*>& collections() const { return m_collections; }

    bool renameKey(const QString& oldKey, const QString& newKey);
    // The new folder path, or empty when nothing could be renamed.
    QString renameCategory(const QString& oldKey, const QString& newName, const QString& root);

    bool tryGetBySeed(const QString& key, const QString& seed, SnippetCollection** collection, Snippet* snippet);
    bool tryGetBySeed(const QString& seed, SnippetCollection** collection, Snippet* snippet);

    QString keyForCollection(const SnippetCollection* collection) const;

    // The folder of a category: its collection's, or for a new one the first of
    // its numbered folder names below the root that no other category uses.
    QString folderForCategory(const QString& root, const QString& key) const;

signals:
    void collectionChanged();

private:
    void scheduleCollectionChangedEmit();
    void connectChild(SnippetCollection* collection);
    bool folderUsedByOtherCategory(const QString& oldKey, const QString& folder) const;

    QMap<QString, SnippetCollection*> m_collections;
    bool m_emitPending = false;
};

} // namespace vel
