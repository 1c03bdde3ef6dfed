// Editing, moving, renaming and duplicating a saved prompt of the library or of Quick Start.
#include "window_library.h"

#include "main_window.h"

#include "prompt_ui/DialogEditPrompt.h"
#include "prompts/PromptSaving.h"
#include "prompts/PromptVariantConversion.h"
#include "prompts/SnippetCollection.h"
#include "prompts/SnippetCollectionOption.h"

#include "vel/ui/message_box.h"

namespace {

constexpr quint32 kTreeOptions = vel::SnippetCollectionOption::StoreAsZip;

} // namespace

// Loads the stored prompt in full, lets the user edit it in one dialog and saves it in place,
// under a new name or in another category. The dialog lives outside the loop, so after a name
// conflict or a failed save it opens again with the user's input intact. From the passed snippet
// only the seed is used; the content comes from the store.
void window_library::editSavedPromptFromGui(const vel::Snippet& snippet, const QString& category, bool quickStart)
{
    vel::SnippetMultiCollection& tree = quickStart ? quickstart_collection : library_collection;
    const QString title = quickStart ? tr("Quick Start") : tr("My Prompt Library");
    vel::SnippetCollection* source = tree.contains(category) ? tree[category] : nullptr;
    vel::Snippet prompt;
    if (!source || !source->tryGetFullyLoadedSnippet(snippet.seed, &prompt)) {
        vel::message_box::warning(&window, title, tr("Could not load the full prompt for editing."));
        return;
    }
    const vel::SnippetPictureMap pictures = source->fetchReferencePicturesForSnippet(prompt.seed);
    const QList<vel::PromptVariant> variants = vel::buildPromptVariantsForMainUiOpen(prompt, pictures);
    const QStringList categories = tree.collections().keys();

    DialogEditPrompt dialog(categories, category, !pictures.isEmpty(), promptDialogModelOptions(),
                            promptDialogRatioOptions(), &window);
    if (quickStart)
        dialog.setDuplicateButtonInEdit(false);
    dialog.setWindowTitleForEdit();
    dialog.setCategoryName(category);
    dialog.setPromptName(prompt.name);
    dialog.setVariants(variants);
    dialog.setActiveVariantIndex(0);
    dialog.setReferencePicturesForPreview(pictures);

    for (;;) {
        const int answer = vel::message_box::run_modal(&dialog);
        // Duplication is checked before the answer, so it works whatever result the dialog closed
        // with. It hands over the edited state and leaves the stored prompt alone.
        if (dialog.duplicateRequested() && !quickStart) {
            duplicateSavedPrompt(dialog, categories, category, pictures);
            return;
        }
        const QString newCategory = dialog.categoryName();
        // Trimming comes before the empty check, so a name of spaces only ends the edit without
        // saving.
        const QString newName = dialog.promptName().trimmed();
        const QString text = dialog.savedPromptText();
        if (answer != QDialog::Accepted || newCategory.isEmpty() || newName.isEmpty() || text.isEmpty())
            return;

        vel::SnippetCollection* target =
            quickStart ? quickStartCollectionForCategory(newCategory) : collectionForLibraryCategory(newCategory);
        // Looked up again because the tree may have changed while the dialog was open or while the
        // target was being obtained.
        source = tree.contains(category) ? tree[category] : nullptr;
        // Case and outer spaces do not count, so changing "Sunset" to "sunset " is still the same
        // name and can be saved in place.
        const bool sameName = newName.compare(prompt.name.trimmed(), Qt::CaseInsensitive) == 0;
        PromptNameConflictResolution resolution;
        // The prompt's own seed is excluded, otherwise keeping the name would conflict with
        // itself. On false nothing has been saved yet and the dialog opens again.
        if (!preparePromptNameReplacement(target, newName, prompt.seed, &resolution))
            continue;
        // In place the file is replaced under its own name, so the old prompt stays until the new one is written.
        const bool inPlace = source && target == source && sameName;

        // The uuid and date are carried over, so the edited prompt keeps its identity, unlike a
        // duplicate.
        vel::PromptSaveRequest request{newCategory, newName, prompt.uuid, dialog.getAllVariants(), text, {},
                                       prompt.datetime};
        // Without this choice the request's pictures stay empty, and the prompt is saved without
        // them.
        if (dialog.isIncludeReferenceImages())
            request.pictures = pictures;
        const QString failure = quickStart ? tr("Saving edited quick start prompt failed. Original prompt was kept.")
                                           : tr("Saving edited prompt failed. Original prompt was kept.");
        vel::Snippet stored;
        if (savePromptWithConflictResolution(newName, prompt.seed, target, std::move(request), title, failure, &stored,
                                             &resolution, inPlace ? &prompt : nullptr))
            continue;

        // The old prompt goes only after the new one is stored, so a failed save loses nothing.
        // With an unchanged seed nothing is removed, since within one collection that would delete
        // the prompt just saved.
        if (!inPlace && source && stored.seed != prompt.seed)
            source->removeSnippetWithSeed(prompt.seed);
        if (quickStart) {
            // The save request has no place for the card's description and picture, so they are
            // written into the stored file afterwards. A failure here only warns; the prompt
            // itself remains saved.
            if (!vel::SnippetCollection::updateTileMetadata(stored.filePath, prompt.titleDescription, prompt.titlePicture))
                vel::message_box::warning(&window, tr("Quick Start"),
                                          tr("Prompt saved, but tile metadata could not be preserved for:\n%1")
                                              .arg(stored.filePath));
            // Reloading comes after the metadata is written, so the cards are read with their
            // description and picture.
            quickstart_collection.reloadCategoryFromDirectoryLayout(quickstart_folder, newCategory, kTreeOptions,
                                                                    vel::SnippetLoadDepth::Full);
            // A move changes two categories: from "Nature" to "Travel", the first reload shows the
            // prompt in "Travel" and this one drops it from "Nature".
            if (newCategory != category)
                quickstart_collection.reloadCategoryFromDirectoryLayout(quickstart_folder, category, kTreeOptions,
                                                                        vel::SnippetLoadDepth::Full);
        } else {
            refreshPromptLibraryUiFromCollections();
        }
        return;
    }
}

// Opens a second dialog filled from the edited one, including changes not yet saved, and stores
// the result as a separate library prompt. The original is not touched by the copying itself.
void window_library::duplicateSavedPrompt(const DialogEditPrompt& edited, const QStringList& categories,
                                          const QString& category, const vel::SnippetPictureMap& pictures)
{
    DialogEditPrompt dialog(categories, category, !pictures.isEmpty(), promptDialogModelOptions(),
                            promptDialogRatioOptions(), &window);
    dialog.setVariants(edited.getAllVariants());
    dialog.setActiveVariantIndex(edited.activeVariantIndex());
    dialog.setPromptText(edited.promptText());
    // The name starts empty, so the user has to choose one; accepting without a name ends the copy
    // unsaved.
    dialog.setPromptName(QString());
    dialog.setReferencePicturesForPreview(pictures);
    for (;;) {
        if (vel::message_box::run_modal(&dialog) != QDialog::Accepted)
            return;
        const QString newCategory = dialog.categoryName();
        const QString name = dialog.promptName();
        const QString text = dialog.savedPromptText();
        if (newCategory.isEmpty() || name.isEmpty() || text.isEmpty())
            return;
        // No uuid and no date are passed on, so the copy does not share the original's identity.
        vel::PromptSaveRequest request{newCategory, name, vel::Snippet::UUID_NONE, dialog.getAllVariants(), text, {}, {}};
        if (dialog.isIncludeReferenceImages())
            request.pictures = pictures;
        // False means saved. The empty seed exempts no prompt from the name check, not even the
        // original; on true the dialog opens again with the input kept.
        if (!savePromptWithConflictResolution(name, QString(), collectionForLibraryCategory(newCategory),
                                              std::move(request), tr("My Prompt Library"),
                                              tr("Could not duplicate prompt \"%1\" in category \"%2\".")
                                                  .arg(name, newCategory))) {
            last_manually_selected_category = newCategory;
            refreshPromptLibraryUiFromCollections();
            return;
        }
    }
}
