/*
 * Flattens the snippets of several collections into rows that a view reads by role. A new
 * collection, a change signal from the current one and a switch of editor mode all end in
 * rebuildFlat, which throws the entries away and builds them again inside a model reset. Row
 * numbers and indexes therefore hold only until the next rebuild.
 */
#include "QuickStartPromptModel.h"

#include "prompts/SnippetCollection.h"
#include "prompts/SnippetMultiCollection.h"

#include <QMap>

#include <algorithm>

namespace {

// Grouping by category mixes snippets from different collections, so each one carries its source
// along.
struct Member
{
    vel::Snippet snippet;
    vel::SnippetCollection* collection = nullptr;
};

// Gives false for names that differ only in case, as the strict ordering of std::sort requires;
// the order of such names among themselves is left open.
bool lessIgnoringCase(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

} // namespace

QuickStartPromptModel::QuickStartPromptModel(QObject* parent) : QAbstractListModel(parent) {}

int QuickStartPromptModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant QuickStartPromptModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_entries.size())
        return {};
    const Entry& e = m_entries.at(index.row());
    switch (role) {
    case TitleRole: return e.title;
    case DescriptionRole: return e.description;
    case ThumbnailDataRole: return e.thumbnailData;
    case JsonPathRole: return e.jsonPath;
    case SeedRole: return e.seed;
    case CategoryRole: return e.category;
    // Stored as a plain QObject pointer, so readers must ask the variant for that type. Headers
    // and the add entry give a null pointer.
    case CollectionRole: return QVariant::fromValue(static_cast<QObject*>(e.collection));
    case EntryTypeRole: return e.entryType;
    default: return {};
    }
}

QHash<int, QByteArray> QuickStartPromptModel::roleNames() const
{
    return {{TitleRole, "title"},       {DescriptionRole, "description"}, {ThumbnailDataRole, "thumbnailData"},
            {JsonPathRole, "jsonPath"}, {SeedRole, "seed"},               {CategoryRole, "category"},
            {CollectionRole, "collection"}, {EntryTypeRole, "entryType"}};
}

void QuickStartPromptModel::setCollection(vel::SnippetMultiCollection* collection)
{
    if (collection == m_collection)
        return;
    // Without this the previous collection would go on triggering rebuilds.
    if (m_collection)
        disconnect(m_collection, &vel::SnippetMultiCollection::collectionChanged, this,
                   &QuickStartPromptModel::onCollectionChanged);
    m_collection = collection;
    if (m_collection)
        connect(m_collection, &vel::SnippetMultiCollection::collectionChanged, this,
                &QuickStartPromptModel::onCollectionChanged);
    rebuildFlat();
}

void QuickStartPromptModel::setEditorMode(bool on)
{
    if (on == m_editorMode)
        return;
    m_editorMode = on;
    rebuildFlat();
}

void QuickStartPromptModel::onCollectionChanged()
{
    rebuildFlat();
}

void QuickStartPromptModel::rebuildFlat()
{
    // Each path from here must reach endResetModel, so do not return early in between.
    beginResetModel();
    m_entries.clear();
    if (m_collection) {
        // The keys are case-sensitive: "Art" and "art" stay two groups with a header each, next to
        // each other after the sort below.
        QMap<QString, QList<Member>> groups;
        const auto& map = m_collection->collections();
        for (vel::SnippetCollection* collection : map) {
            if (!collection)
                continue;
            for (const vel::Snippet& snippet : collection->getItems()) {
                // Trimming puts " Art " and "Art" into one group. A blank category joins the same
                // group as a snippet whose category is literally the fallback text.
                QString key = snippet.category.trimmed();
                if (key.isEmpty())
                    key = tr("Uncategorized");
                groups[key].append({snippet, collection});
            }
        }
        QStringList keys = groups.keys();
        // The map yields "Zoo" before "art", since capitals sort first; this sort puts "art"
        // ahead.
        std::sort(keys.begin(), keys.end(), lessIgnoringCase);
        for (const QString& key : std::as_const(keys)) {
            Entry header;
            header.title = key;
            header.category = key;
            header.entryType = CategoryHeader;
            m_entries.append(header);
            QList<Member>& members = groups[key];
            std::sort(members.begin(), members.end(),
                      [](const Member& a, const Member& b) { return lessIgnoringCase(a.snippet.name, b.snippet.name); });
            // The values follow the field order of Entry. A card keeps its category as written, so
            // it can differ from the header's trimmed or fallback key.
            for (const Member& m : std::as_const(members))
                m_entries.append({m.snippet.name, m.snippet.titleDescription, m.snippet.titlePicture,
                                  m.snippet.filePath, m.snippet.seed, m.snippet.category, m.collection, Card});
        }
    }
    // Stands outside the collection check, so editor mode has one row even with no collection set.
    if (m_editorMode) {
        Entry add;
        add.entryType = AddTile;
        m_entries.append(add);
    }
    endResetModel();
}
