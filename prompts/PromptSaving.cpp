/*
 * Passes prompts on to a collection as new entries and checks names for duplicates.
 * savePromptRequest() unpacks a request for writePromptToCollection(), while history entries take
 * their own shorter route. Both routes fit the pictures to the variants, choose the stored text,
 * and hand everything to addSnippet(), whose returned record shows whether it worked.
 */
#include "PromptSaving.h"

#include "PromptVariantConversion.h"
#include "SnippetCollection.h"

namespace vel {

namespace {

QList<SnippetVariant> toStoredVariants(const QList<PromptVariant>& variants)
{
    QList<SnippetVariant> stored;
    stored.reserve(variants.size());
    for (const PromptVariant& v : variants)
        stored.append(promptVariantToSnippetVariant(v));
    return stored;
}

} // namespace

bool promptNameExistsInCollection(const SnippetCollection* collection, const QString& name,
                                  const QString& excludeSeed)
{
    // A blank name never counts as a duplicate.
    const QString wanted = name.trimmed();
    if (!collection || wanted.isEmpty())
        return false;
    for (const Snippet& s : collection->getItems()) {
        // Leaves out the prompt being edited, which would otherwise clash with its own name.
        if (!excludeSeed.isEmpty() && s.seed == excludeSeed)
            continue;
        if (s.name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

PromptSaveResult savePromptRequest(SnippetCollection* collection, PromptSaveRequest request)
{
    PromptSaveResult result;
    if (!collection)
        return result;
    SnippetPictureMap pictures = request.pictures ? std::move(*request.pictures) : SnippetPictureMap();
    result.snippet = writePromptToCollection(collection, request.category, request.name, request.uuid,
                                             std::move(request.variants), request.text, std::move(pictures),
                                             request.datetime);
    // Success is read from the record: one without a seed or a file path wasn't stored.
    result.ok = !result.snippet.seed.isEmpty() && !result.snippet.filePath.isEmpty();
    return result;
}

bool savePromptRequestSucceeded(const PromptSaveResult& result)
{
    return result.ok && !result.snippet.seed.isEmpty() && !result.snippet.filePath.isEmpty();
}

Snippet writePromptToCollection(SnippetCollection* collection, const QString& category, const QString& name,
                                const QString& uuid, QList<PromptVariant> variants, const QString& text,
                                SnippetPictureMap pictures, const QDateTime& datetime)
{
    if (!collection)
        return Snippet();
    // A request with plain text only is stored as a single variant "A". This comes before the
    // picture step, which needs the final variant list.
    if (variants.isEmpty()) {
        PromptVariant a;
        a.label = QStringLiteral("A");
        a.text = text;
        variants.append(a);
    }
    syncReferencePicturesToPromptVariants(pictures, variants);
    const QString storedText = storedPromptText(variants);
    // Any invalid date is passed on as a null one.
    return collection->addSnippet(storedText, std::move(pictures), name, category,
                                  datetime.isValid() ? datetime : QDateTime(), uuid, toStoredVariants(variants));
}

Snippet appendPromptToHistoryCollection(SnippetCollection* collection, const QString& text,
                                        QList<PromptVariant> variants, SnippetPictureMap pictures)
{
    if (!collection)
        return Snippet();
    syncReferencePicturesToPromptVariants(pictures, variants);
    // A negative index means there is no main variant, and the given text is used untrimmed. No
    // variant "A" is made up here, so a history entry may have no variants.
    const int main = mainPromptVariantIndex(variants);
    const QString storedText = main >= 0 ? variants[main].text.trimmed() : text;
    return collection->addSnippet(storedText, std::move(pictures), QString(), QString(), QDateTime(),
                                  Snippet::UUID_NONE, toStoredVariants(variants));
}

} // namespace vel
