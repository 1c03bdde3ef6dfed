#include "QuickStartPromptModel.h"

#include "SnippetMultiCollection.h"

QuickStartPromptModel::QuickStartPromptModel(QObject* parent) : QAbstractListModel(parent) {}

QuickStartPromptModel::~QuickStartPromptModel() = default;

void QuickStartPromptModel::setCollection(vel::SnippetMultiCollection* collection)
{
    if (m_collection)
        disconnect(m_collection, nullptr, this, nullptr);
    m_collection = collection;
    if (collection)
        connect(collection, &vel::SnippetMultiCollection::collectionChanged, this, &QuickStartPromptModel::reload);
    reload();
}

int QuickStartPromptModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant QuickStartPromptModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_titles.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_titles[index.row()];
    if (role == Qt::UserRole)
        return m_seeds[index.row()];
    return {};
}

void QuickStartPromptModel::reload()
{
    beginResetModel();
    m_titles.clear();
    m_seeds.clear();
    if (m_collection) {
        for (vel::SnippetCollection* c : m_collection->collections()) {
            for (const vel::Snippet& s : c->getItems()) {
                m_titles.append(s.name);
                m_seeds.append(s.seed);
            }
        }
    }
    endResetModel();
}
