// Saving the prompt box into the library, and editing, moving, renaming and
// duplicating saved prompts through the prompt edit dialog.
#include "window_library.h"

#include "main_window.h"

#include "prompt_ui/DialogEditPrompt.h"
#include "prompt_ui/PromptBox.h"
#include "prompts/PromptInPlaceSave.h"
#include "prompts/PromptSaving.h"
#include "prompts/PromptVariantConversion.h"
#include "prompts/SnippetCollection.h"
#include "prompts/SnippetCollectionOption.h"
#include "prompt_ui/ref_image_bar.h"

#include "vel/ui/ask_replace.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"

#include <QDir>
#include <QSet>

#include <algorithm>

// Image models only: a variant saved with a text model could not be created from.
QList<DialogEditPrompt::ModelOption> window_library::promptDialogModelOptions() const
{
    // Built afresh on each call from the models enabled at that moment, so two dialogs opened at
    // different times can offer different lists.
    QList<DialogEditPrompt::ModelOption> options;
    const auto enabled = window.ai_models_enabled();
    for (auto it = enabled.cbegin(); it != enabled.cend(); ++it)
        options.append({it.key(), it->display_name});
    // Sorted by display name without regard to case, so "alpha" comes before "Beta". Names that
    // differ only in case compare equal and may end up in either order, as std::sort is not
    // stable.
    std::sort(options.begin(), options.end(), [](const auto& a, const auto& b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    return options;
}

// Merges the creation ratios of the enabled models into one list, in the order they are first met.
// Models offering 1:1 and 16:9, then 16:9 and 3:2, give 1:1, 16:9, 3:2.
QList<DialogEditPrompt::AspectRatioOption> window_library::promptDialogRatioOptions() const
{
    QList<DialogEditPrompt::AspectRatioOption> options;
    QSet<QString> seen;
    const auto enabled = window.ai_models_enabled();
    for (auto it = enabled.cbegin(); it != enabled.cend(); ++it) {
        for (const auto& ratio : it->create_ratios) {
            const QString text = QStringLiteral("%1:%2").arg(ratio.w).arg(ratio.h);
            // Duplicates are found by the text "w:h" and not by the reduced ratio, so 1:1 and 2:2
            // both stay. A ratio with a zero or negative side is dropped.
            if (ratio.w > 0 && ratio.h > 0 && !seen.contains(text)) {
                seen.insert(text);
                options.append({ratio.w, ratio.h});
            }
        }
    }
    return options;
}

std::unique_ptr<DialogEditPrompt> window_library::makePromptDialog(const QStringList& categories,
                                                                   const QString& category, bool hasPictures)
{
    return std::make_unique<DialogEditPrompt>(categories, category, hasPictures, promptDialogModelOptions(),
                                              promptDialogRatioOptions(), &window);
}

// Looks the category up in the tree and, if it is missing, creates its collection and files it
// there, so the next call returns the same pointer. The tree and both callers share these objects;
// a caller must not delete the result. The optional flag tells the caller whether the collection
// is new.
vel::SnippetCollection* window_library::collectionForCategory(vel::SnippetMultiCollection& tree, const QString& root,
                                                         const QString& category, bool* created)
{
    if (created)
        *created = false;
    // A key that is present but holds a null pointer counts as missing and goes on to creation.
    if (tree.contains(category) && tree[category])
        return tree[category];
    // A category whose folder name another one already has gets a numbered folder of its own.
    const QString folder = tree.folderForCategory(root, category);
    QDir().mkpath(folder);
    auto* collection = new vel::SnippetCollection(&window);
    // Path and options come before the load, which needs to know where to read. Only metadata is
    // loaded here; openSnippetInMainUi asks for the full content of a single prompt when it is
    // opened.
    collection->setStoragePath(folder);
    collection->setSnippetCollectionOptions(vel::SnippetCollectionOption::StoreAsZip);
    collection->loadSnippets(vel::SnippetLoadDepth::Metadata);
    tree.insert(category, collection);
    if (created)
        *created = true;
    return collection;
}

vel::SnippetCollection* window_library::collectionForLibraryCategory(const QString& category, bool* created)
{
    return collectionForCategory(library_collection, library_folder, category, created);
}

vel::SnippetCollection* window_library::quickStartCollectionForCategory(const QString& category, bool* created)
{
    return collectionForCategory(quickstart_collection, quickstart_folder, category, created);
}

// Returns true when saving may go on: there is no conflict, or the user agreed to replace. Nothing
// is deleted here. The seeds to remove are only noted in the resolution, and
// applyPromptNameReplacement acts on them once the new prompt is stored.
bool window_library::preparePromptNameReplacement(vel::SnippetCollection* collection, const QString& name,
                                                  const QString& excludeSeed, PromptNameConflictResolution* resolution)
{
    if (!resolution)
        return false;
    *resolution = PromptNameConflictResolution();
    if (!collection)
        return true;
    // The excluded seed keeps a prompt that is being edited from clashing with its own name.
    if (!vel::promptNameExistsInCollection(collection, name, excludeSeed))
        return true;
    const int answer = ask_replace(&window, tr("Prompt already exists"),
                                   tr("A prompt named \"%1\" already exists. Do you want to replace it?").arg(name),
                                   false, true);
    // Only answer 1 goes on to replace; with any other answer the resolution stays empty and the
    // caller gets false.
    if (answer != 1)
        return false;
    resolution->collection = collection;
    const QString wanted = name.trimmed();
    // Names match after trimming and without regard to case, so " Sunset" and "sunset" are the
    // same prompt. More than one entry can match, and all of them are noted. An empty excluded
    // seed excludes nothing.
    for (const vel::Snippet& s : collection->getItems())
        if ((excludeSeed.isEmpty() || s.seed != excludeSeed)
            && s.name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            resolution->seedsToReplace << s.seed;
    return true;
}

void window_library::applyPromptNameReplacement(const PromptNameConflictResolution& resolution, const QString& keptSeed)
{
    // A null collection is the mark of "no conflict", as the resolution is reset to that state
    // before the check.
    if (!resolution.collection)
        return;
    // The kept seed is skipped because a save may reuse the seed of an entry on the list; removing
    // it would delete the prompt just stored.
    for (const QString& seed : resolution.seedsToReplace)
        if (!seed.isEmpty() && seed != keptSeed)
            resolution.collection->removeSnippetWithSeed(seed);
}

// Mind the result: true means the prompt was not saved and the caller should ask again, false
// means it is stored. Declining the replacement and a failed save both give true, but only the
// failure shows a message.
bool window_library::savePromptWithConflictResolution(const QString& name, const QString& excludeSeed,
                                                      vel::SnippetCollection* collection, vel::PromptSaveRequest request,
                                                      const QString& failureTitle, const QString& failureText,
                                                      vel::Snippet* stored, PromptNameConflictResolution* resolution,
                                                      const vel::Snippet* inPlace)
{
    PromptNameConflictResolution own;
    // A caller that passes its own resolution has already settled the name question, so the user
    // is not asked a second time.
    if (!resolution) {
        if (!preparePromptNameReplacement(collection, name, excludeSeed, &own))
            return true;
        resolution = &own;
    }
    const vel::PromptSaveResult result = inPlace ? vel::replacePromptInPlace(collection, *inPlace, std::move(request))
                                                 : vel::savePromptRequest(collection, std::move(request));
    // Older prompts of the same name are removed only after the save succeeded. A failed save
    // therefore leaves them untouched.
    if (vel::savePromptRequestSucceeded(result)) {
        if (stored)
            *stored = result.snippet;
        applyPromptNameReplacement(*resolution, result.snippet.seed);
        return false;
    }
    vel::message_box::critical(&window, failureTitle, failureText, QMessageBox::Ok);
    return true;
}

void window_library::addPromptToLibraryFromGui()
{
    const bool hasImages = window.ref_bar() && window.ref_bar()->hasReferenceImages(false);
    const vel::SnippetPictureMap pictures =
        window.ref_bar() ? window.ref_bar()->getReferencePictureBase64(false) : vel::SnippetPictureMap();
    // The dialog is created once, outside the loop, so what the user typed is still there when a
    // declined or failed save shows it again.
    auto dialog = makePromptDialog(library_collection.collections().keys(), last_manually_selected_category, hasImages);
    if (window.prompt_box) {
        dialog->setVariants(window.prompt_box->variants());
        dialog->setActiveVariantIndex(window.prompt_box->activeVariantIndex());
        dialog->setPromptText(window.prompt_box->promptText().trimmed());
    }
    dialog->setReferencePicturesForPreview(pictures);
    for (;;) {
        if (vel::message_box::run_modal(dialog.get()) != QDialog::Accepted)
            return;
        const QString category = dialog->categoryName();
        const QString name = dialog->promptName();
        const QString text = dialog->savedPromptText();
        // Remembered before the save is tried, so the next dialog starts with this category even
        // if the save fails.
        last_manually_selected_category = category;
        if (category.isEmpty() || name.isEmpty() || text.isEmpty())
            return;
        // The seed is UUID_NONE and the excluded seed below is empty, as no existing prompt is
        // being edited: every entry with the same name counts as a conflict.
        vel::PromptSaveRequest request{category, name, vel::Snippet::UUID_NONE, dialog->getAllVariants(), text, {}, {}};
        if (dialog->isIncludeReferenceImages())
            request.pictures =
                window.ref_bar() ? window.ref_bar()->getReferencePictureBase64(false) : vel::SnippetPictureMap();
        vel::Snippet stored;
        const bool again = savePromptWithConflictResolution(
            name, QString(), collectionForLibraryCategory(category), std::move(request), tr("My Prompt Library"),
            tr("Could not save prompt \"%1\" in category \"%2\".").arg(name, category), &stored);
        if (!again) {
            // The prompt box takes over the variants as edited in the dialog, so it matches what
            // was stored.
            if (window.prompt_box) {
                const QList<vel::PromptVariant> variants = dialog->getAllVariants();
                window.prompt_box->setVariants(variants);
                // The stored text trims tab A when it is tab A's; another tab's text never replaces it.
                if (!variants.isEmpty() && stored.text == variants.first().text.trimmed())
                    window.prompt_box->setPromptText(stored.text);
            }
            return;
        }
    }
}
