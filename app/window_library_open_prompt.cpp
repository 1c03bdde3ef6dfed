/*
 * Opens a stored prompt in the main window. The overload taking a collection loads the full prompt
 * and its pictures by seed, then hands over to the other one, which fills the prompt box,
 * reference bar and sidebar in that order. Both return false if there is no prompt box.
 */
#include "window_library.h"

#include "main_window.h"

#include "window_generation.h"

#include "prompt_ui/PromptBox.h"
#include "prompts/PromptVariantConversion.h"
#include "prompts/SnippetCollection.h"
#include "prompt_ui/ref_image_bar.h"

bool window_library::openSnippetInMainUi(const vel::Snippet& snippet, vel::SnippetCollection* collection)
{
    if (!collection || !window.header().prompt_box())
        return false;
    vel::Snippet full;
    // The entry passed in may hold metadata only, so the complete one is fetched by its seed.
    if (!collection->tryGetFullyLoadedSnippet(snippet.seed, &full))
        return false;
    return openSnippetInMainUi(full, collection->fetchReferencePicturesForSnippet(full.seed));
}

bool window_library::openSnippetInMainUi(const vel::Snippet& snippet, vel::SnippetPictureMap pictures)
{
    if (!window.header().prompt_box())
        return false;
    // The first tab is made active before the text is set, so the text does not land in whichever
    // tab was open.
    window.header().prompt_box()->setActiveVariant(0);
    window.header().prompt_box()->setPromptText(snippet.text);

    QList<vel::PromptVariant> variants = vel::buildPromptVariantsForMainUiOpen(snippet, pictures);
    const vel::api_proxy::model_catalogue& models = window.generation().models();
    const QString& current_id = window.generation().current_model_id();
    const QPoint current_ratio = window.generation().aspect_ratio();
    const auto known = models.constFind(current_id);
    const QString current_name = known == models.constEnd() ? QString() : known->display_name;
    for (vel::PromptVariant& variant : variants) {
        // Stored prompts without model or ratio take the window's current ones.
        if (variant.aiModelId.isEmpty()) {
            variant.aiModelId = current_id;
            if (variant.aiModelName.isEmpty())
                variant.aiModelName = current_name;
        }
        // One bad side replaces both, so a stored 16 by 0 never mixes with the window's ratio.
        if (variant.aspectRatioW < 1 || variant.aspectRatioH < 1) {
            variant.aspectRatioW = current_ratio.x();
            variant.aspectRatioH = current_ratio.y();
        }
    }
    window.header().prompt_box()->setVariants(variants);
    if (window.ref_bar())
        window.ref_bar()->loadReferencePicturesFromBase64(pictures);

    const int active = window.header().prompt_box()->activeVariantIndex();
    if (active >= 0 && active < window.header().prompt_box()->variants().size()) {
        const vel::PromptVariant& shown = window.header().prompt_box()->variants()[active];
        window.setGenParamsInUI(shown.aiModelId, shown.aiModelName, shown.aspectRatioW, shown.aspectRatioH, true);
    }
    window.applyActiveVariantToSidebar();

    // Index 0 is already active and a negative one names no tab, so only a later main variant
    // needs a switch.
    const int main_index = vel::mainPromptVariantIndex(window.header().prompt_box()->variants());
    if (main_index > 0)
        window.header().prompt_box()->setActiveVariant(main_index);
    return true;
}
