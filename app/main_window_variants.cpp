/*
 * Keeps the sidebar's reference slots in step with the picture settings stored for each prompt
 * tab, keyed by slot name and holding the eye state and crop rectangle. syncSidebarToActiveVariant
 * writes from the slots to the active tab, and applyActiveVariantToSidebar reads the other way, so
 * after a tab change the second must run before the first or the new tab's settings are
 * overwritten. Methods return early when the prompt box, reference bar or active tab they need is
 * absent.
 */
#include "main_window.h"

#include "window_generation.h"

#include "prompt_ui/PromptBox.h"
#include "prompt_ui/ref_image_bar.h"
#include "prompt_ui/widget_reference.h"

#include "vel/ui/widget_image_area.h"

void MainWindow::install_reference_host()
{
    // Made once and reused, so repeated calls install the same object. The window keeps ownership;
    // install gets a plain pointer.
    if (!reference_host_adapter)
        reference_host_adapter = std::make_unique<main_window_reference_host>(this);
    reference_host::install(reference_host_adapter.get());
    // UniqueConnection keeps a repeated call from connecting twice, which would run the handler
    // twice for one loaded image.
    if (ref_bar())
        connect(ref_bar(), &ref_image_bar::referenceImageLoaded, this, &MainWindow::onReferenceImageLoaded,
                Qt::UniqueConnection);
}

void MainWindow::update_prompt_references()
{
    vel::PromptBox* prompt_box = header_concern->prompt_box();
    if (!prompt_box || !ref_bar())
        return;
    // The order is "main", then the bar's names, then "annotations", which is added only if the
    // annotation layer is not one uniform colour.
    QList<QString> names{QStringLiteral("main")};
    names += ref_bar()->getReferenceNames(true);
    if (annotation_layer_marked())
        names.append(QStringLiteral("annotations"));
    prompt_box->updateReferences(names);
    syncSidebarToActiveVariant();
}

void MainWindow::syncSidebarToActiveVariant()
{
    vel::PromptBox* prompt_box = header_concern->prompt_box();
    if (!prompt_box || !ref_bar())
        return;
    const int active = prompt_box->activeVariantIndex();
    if (active < 0)
        return;
    // Built from nothing each time, so a slot without an image is left out of what the tab
    // receives.
    QMap<QString, vel::SnippetPictureVariant> map;
    for (const widget_reference* slot : ref_bar()->referenceSlots())
        if (slot->hasImage())
            map.insert(slot->name, {slot->isEyeChecked(), slot->rect_crop.rect});
    prompt_box->setVariantPictureVariants(active, map);
}

void MainWindow::applyActiveVariantToSidebar()
{
    vel::PromptBox* prompt_box = header_concern->prompt_box();
    if (!prompt_box || !ref_bar())
        return;
    const int active = prompt_box->activeVariantIndex();
    if (active < 0)
        return;
    const auto map = prompt_box->getVariantPictureVariants(active);
    for (widget_reference* slot : ref_bar()->referenceSlots()) {
        if (!slot->hasImage())
            continue;
        // A name with no entry in this tab gives a default-constructed setting, so the slot does
        // not keep the previous tab's eye state or crop.
        const vel::SnippetPictureVariant setting = map.value(slot->name);
        slot->setButtonEyeChecked(setting.active);
        slot->rect_crop.rect = setting.rectCrop;
        // Set together with rect, so that last_valid does not still hold another tab's crop.
        slot->rect_crop.last_valid = setting.rectCrop;
        slot->update();
    }
    if (view_->shown_reference() >= 0 && view_->area())
        view_->area()->update();
    syncRefSlotUIToCurrentTab();
}

void MainWindow::syncRefSlotUIToCurrentTab()
{
    if (!ref_bar())
        return;
    ref_bar()->applySlotStatesToUI(getCurrentTabPictureVariants(), generation_concern->reference_limit());
}

QMap<QString, vel::SnippetPictureVariant> MainWindow::getCurrentTabPictureVariants() const
{
    vel::PromptBox* prompt_box = header_concern->prompt_box();
    if (!prompt_box)
        return {};
    const int active = prompt_box->activeVariantIndex();
    // An index outside the tab list at either end gives an empty map instead of a lookup.
    if (active < 0 || active >= prompt_box->variants().size())
        return {};
    return prompt_box->getVariantPictureVariants(active);
}

// Copies one slot's eye state and crop to the tabs other than the active one: with three tabs and
// tab 1 active, tabs 0 and 2 are written. If no slot has the name, they receive a default setting.
void MainWindow::syncOneRefSlotToAllVariants(const QString& name)
{
    vel::PromptBox* prompt_box = header_concern->prompt_box();
    if (!prompt_box || !ref_bar())
        return;
    const int active = prompt_box->activeVariantIndex();
    if (active < 0)
        return;
    vel::SnippetPictureVariant setting;
    for (const widget_reference* slot : ref_bar()->referenceSlots())
        if (slot->name == name) {
            setting = {slot->isEyeChecked(), slot->rect_crop.rect};
            break;
        }
    for (int i = 0; i < prompt_box->variants().size(); ++i) {
        if (i == active)
            continue;
        // Read, changed and written back, so the tab's entries for other names survive.
        auto map = prompt_box->getVariantPictureVariants(i);
        map.insert(name, setting);
        prompt_box->setVariantPictureVariants(i, map);
    }
}

void MainWindow::onReferenceImageLoaded(const QString& name)
{
    vel::PromptBox* prompt_box = header_concern->prompt_box();
    if (!prompt_box || prompt_box->activeVariantIndex() < 0)
        return;
    // The active tab is filled from the slots here because the next call skips it.
    syncSidebarToActiveVariant();
    syncOneRefSlotToAllVariants(name);
}
