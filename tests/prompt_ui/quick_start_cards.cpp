#include "quick_start_cards.h"

#include "SnippetCollection.h"

#include <QDir>

bool writeCardPrompt(const QString& folder, const QString& name, const QString& category, const QString& description,
                     const QString& picture)
{
    QDir().mkpath(folder);
    vel::Snippet s;
    s.name = name;
    s.text = name;
    s.category = category;
    s.titleDescription = description;
    s.titlePicture = picture;
    s.variants = {vel::SnippetVariant{"A", name, true, {}, {}, 0, 0}};
    return vel::SnippetCollection::serializeSnippetWithRefPicturesToJson(s, {}, QDir(folder).filePath(name + ".json"));
}
