/*
 * Overwrites the file of a prompt that is already stored and reads the prompt back. The record
 * starts as a copy of the existing one, takes the request's values, and is written to the same
 * path; then the collection is reloaded so that the result shows what is now on disk.
 */
#include "PromptInPlaceSave.h"

#include "PromptVariantConversion.h"
#include "SnippetCollection.h"

#include <QFileInfo>

namespace vel {

PromptSaveResult replacePromptInPlace(SnippetCollection* collection, const Snippet& existing,
                                      PromptSaveRequest request)
{
    PromptSaveResult result;
    // The path says where to write, and the seed finds the prompt again after the reload.
    if (!collection || existing.filePath.isEmpty() || existing.seed.isEmpty())
        return result;
    QList<PromptVariant> variants = std::move(request.variants);
    if (variants.isEmpty()) {
        PromptVariant a;
        a.label = QStringLiteral("A");
        a.text = request.text;
        variants.append(a);
    }
    // A request without pictures means an empty map, not the pictures stored so far.
    SnippetPictureMap pictures = request.pictures ? std::move(*request.pictures) : SnippetPictureMap();
    syncReferencePicturesToPromptVariants(pictures, variants);

    Snippet snippet = existing;
    snippet.text = storedPromptText(variants);
    snippet.name = request.name.isEmpty() ? snippet.text : request.name;
    snippet.category = request.category;
    snippet.uuid = request.uuid;
    snippet.datetime = request.datetime.isValid() ? request.datetime : existing.datetime;
    snippet.variants.clear();
    for (const PromptVariant& v : std::as_const(variants))
        snippet.variants.append(promptVariantToSnippetVariant(v));

    // The path stays the same, so its extension decides the format.
    const bool zip = QFileInfo(existing.filePath).suffix().compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0;
    const bool written = zip ? SnippetCollection::serializeSnippetWithRefPicturesToZip(snippet, pictures, existing.filePath)
                             : SnippetCollection::serializeSnippetWithRefPicturesToJson(snippet, pictures, existing.filePath);
    if (!written)
        return result;
    // Pictures cached under this seed belong to the replaced content.
    SnippetCollection::s_cachedPictures.remove(existing.seed);
    collection->loadSnippets(SnippetLoadDepth::Metadata);
    result.ok = collection->tryGetFullyLoadedSnippet(existing.seed, &result.snippet);
    return result;
}

} // namespace vel
