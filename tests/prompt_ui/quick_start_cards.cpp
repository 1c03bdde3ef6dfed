/*
 * Makes Quick Start test input: prompt files written by SnippetCollection's own serializer, and
 * pictures with a known mark in the middle.
 */
#include "quick_start_cards.h"

#include "prompts/SnippetCollection.h"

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

QImage pictureWithWhiteMiddle(const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::black);
    const bool tall = size.height() > size.width();
    // For 100 by 60 the middle is 50, and columns 48 to 52 turn white over all 60 rows. The long
    // side must have at least 5 pixels, or setPixel gets positions outside the picture.
    const int middle = (tall ? size.height() : size.width()) / 2;
    for (int along = middle - 2; along <= middle + 2; ++along)
        for (int across = 0; across < (tall ? size.width() : size.height()); ++across)
            picture.setPixel(tall ? across : along, tall ? along : across, qRgb(255, 255, 255));
    return picture;
}
