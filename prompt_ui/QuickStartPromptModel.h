#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace vel {
class SnippetCollection;
class SnippetMultiCollection;
} // namespace vel

// The Quick Start prompts as one flat list: a header per category followed by
// its cards, both sorted ignoring case, and in editor mode a trailing add entry.
class QuickStartPromptModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum EntryType { Card = 0, CategoryHeader = 1, AddTile = 2 };
    enum Role {
        TitleRole = Qt::UserRole + 1,
        DescriptionRole,
        ThumbnailDataRole,
        JsonPathRole,
        SeedRole,
        CategoryRole,
        CollectionRole,
        EntryTypeRole,
    };

    struct Entry
    {
        QString title;
        QString description;
        QString thumbnailData;
        QString jsonPath;
        QString seed;
        QString category;
        vel::SnippetCollection* collection = nullptr;
        int entryType = Card;
    };

    explicit QuickStartPromptModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setCollection(vel::SnippetMultiCollection* collection);
    void setEditorMode(bool on);
    void rebuildFlat();

public slots:
    void onCollectionChanged();

private:
    vel::SnippetMultiCollection* m_collection = nullptr;
    QList<Entry> m_entries;
    bool m_editorMode = false;
};
