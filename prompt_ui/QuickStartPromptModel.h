#pragma once

#include <QAbstractListModel>
#include <QPointer>

namespace vel {
class SnippetMultiCollection;
}

// The Quick Start cards as a list model: one row per prompt of the Quick Start collection.
// A first form with titles only; pictures and card texts come with the Quick Start cards proper.
class QuickStartPromptModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit QuickStartPromptModel(QObject* parent = nullptr);
    ~QuickStartPromptModel() override;

    void setCollection(vel::SnippetMultiCollection* collection);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void reload();

    QPointer<vel::SnippetMultiCollection> m_collection;
    QStringList m_titles;
    QStringList m_seeds;
};
