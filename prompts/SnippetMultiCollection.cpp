#include "SnippetMultiCollection.h"

#include <QDir>

namespace vel {

SnippetMultiCollection::SnippetMultiCollection(QObject* parent) : QObject(parent) {}

SnippetMultiCollection::~SnippetMultiCollection() = default;

bool SnippetMultiCollection::loadFromDirectoryLayout(const QString& root, quint32 options, SnippetLoadDepth depth)
{
    qDeleteAll(m_collections);
    m_collections.clear();
    const QDir dir(root);
    if (!dir.exists())
        return false;
    for (const QString& category : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        auto* collection = new SnippetCollection(this);
        collection->setSnippetCollectionOptions(options);
        collection->setStoragePath(dir.filePath(category));
        collection->loadSnippets(depth);
        m_collections.insert(category, collection);
    }
    emit collectionChanged();
    return true;
}

bool SnippetMultiCollection::tryGetBySeed(const QString& seed, SnippetCollection** collection, Snippet* snippet)
{
    for (SnippetCollection* c : std::as_const(m_collections)) {
        if (c->tryGetFullyLoadedSnippet(seed, snippet)) {
            if (collection)
                *collection = c;
            return true;
        }
    }
    return false;
}

} // namespace vel
