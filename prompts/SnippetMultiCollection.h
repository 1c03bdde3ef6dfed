#pragma once

#include "SnippetCollection.h"
#include "SnippetLoadDepth.h"

#include <QMap>
#include <QObject>
#include <QString>

namespace vel {

// Prompt collections by category: one collection per category sub-folder of a root folder.
// The least the main window needs until the category folders of the library are built.
class SnippetMultiCollection : public QObject
{
    Q_OBJECT
public:
    explicit SnippetMultiCollection(QObject* parent = nullptr);
    ~SnippetMultiCollection() override;

    bool loadFromDirectoryLayout(const QString& root, quint32 options, SnippetLoadDepth depth);
    bool tryGetBySeed(const QString& seed, SnippetCollection** collection, Snippet* snippet);
    const QMap<QString, SnippetCollection*>& collections() const { return m_collections; }

signals:
    void collectionChanged();

private:
    QMap<QString, SnippetCollection*> m_collections;
};

} // namespace vel
