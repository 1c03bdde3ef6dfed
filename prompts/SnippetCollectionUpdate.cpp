// Rewriting a stored prompt's variants and patching its category.
#include "SnippetCollection.h"
#include "SnippetFilePatch.h"

namespace vel {

bool SnippetCollection::updateSnippetVariants(const QString& seed, QList<SnippetVariant> variants)
{
    if (!ensureSnippetFullyLoaded(seed))
        return false;
    const int position = positionOfSeed(seed);
    if (position < 0 || m_snippets[position].filePath.isEmpty())
        return false;
    Snippet copy = m_snippets[position];
    copy.variants = std::move(variants);
    SnippetPictureMap pictures = fetchReferencePicturesForSnippet(copy);
    // The fetch matches the suffix exactly; a "B.JSON" still has its pictures.
    if (pictures.isEmpty())
        pictures = referencePicturesFromPromptFile(copy.filePath);
    // The form follows the file's own suffix: a zip listed by a collection
    // whose new files are JSON must stay a zip.
    const bool asZip = copy.filePath.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    const bool written = asZip ? serializeSnippetWithRefPicturesToZip(copy, std::move(pictures), copy.filePath)
                               : serializeSnippetWithRefPicturesToJson(copy, std::move(pictures), copy.filePath);
    if (!written)
        return false;
    Snippet& record = m_snippets[position];
    record.variants = copy.variants;
    record.uuid = copy.uuid; // the file now carries a real uuid
    upsertIndexEntryForSnippet(record);
    return true;
}

bool SnippetCollection::updateSnippetCategory(const QString& seed, const QString& category)
{
    if (!ensureSnippetFullyLoaded(seed))
        return false;
    const int position = positionOfSeed(seed);
    if (position < 0 || m_snippets[position].filePath.isEmpty())
        return false;
    const bool patched = patchSnippetFileJson(m_snippets[position].filePath, [&category](QJsonObject& o) {
        if (category.isEmpty())
            o.remove(QStringLiteral("category"));
        else
            o.insert(QStringLiteral("category"), category);
    });
    if (!patched)
        return false;
    m_snippets[position].category = category;
    upsertIndexEntryForSnippet(m_snippets[position]);
    return true;
}

} // namespace vel
