/*
 * Picks the sidebar pictures that accompany a request and passes them on to
 * reference_image_preparation. A picture is taken when its slot holds one, the variant's settings
 * do not switch it off and the slot is not disabled under the model's reference limit. The query
 * for visible references shares the first two tests but knows no model and so no limit.
 */
#include "window_generation.h"

#include "main_window.h"

#include "prompt_ui/ref_image_bar.h"
#include "reference_image_preparation.h"
#include "prompt_ui/widget_reference.h"

namespace {

using picture_settings = QMap<QString, vel::SnippetPictureVariant>;

// A name missing from the map counts as active; only an entry with active set to false switches a
// picture off. An empty map therefore leaves all pictures on.
bool active_in(const picture_settings& map, const QString& name)
{
    const auto it = map.constFind(name);
    return it == map.constEnd() || it->active;
}

// Every slot holding a picture, active with the whole picture.
picture_settings all_pictures_active(const ref_image_bar& bar)
{
    picture_settings map;
    for (const widget_reference* slot : bar.referenceSlots())
        if (slot->hasImage())
            map.insert(slot->name, vel::SnippetPictureVariant{});
    return map;
}

} // namespace

bool window_generation::hasSidebarReferenceImagesForVisibilityMap(const picture_settings& map) const
{
    if (!w.ref_bar())
        return false;
    for (const widget_reference* slot : w.ref_bar()->referenceSlots())
        if (slot->hasImage() && active_in(map, slot->name))
            return true;
    return false;
}

// A null map stands for every picture being active. Without a sidebar bar the list stays empty,
// yet the preparation still runs and decides the result.
vel::reference_images_result window_generation::getReferenceImagesFromSidebar(const vel::api_proxy::ai_model_info& model,
                                                                       bool labels, QSize mainSize,
                                                                       const picture_settings* map,
                                                                       std::pair<int, int> aspect)
{
    QList<vel::reference_image_entry> chosen;
    if (w.ref_bar()) {
        const picture_settings settings_map = map ? *map : all_pictures_active(*w.ref_bar());
        // The states are matched to the slots by index below, so both lists must keep the same
        // order; the loop stops at the shorter one.
        const QList<ref_slot_state> states = w.ref_bar()->computeSlotStates(settings_map, model.reference_image_limit);
        const QList<widget_reference*>& bar_slots = w.ref_bar()->referenceSlots();
        for (int i = 0; i < bar_slots.size() && i < states.size(); ++i) {
            const widget_reference* slot = bar_slots[i];
            if (!slot->hasImage() || states[i].disabled || !active_in(settings_map, slot->name))
                continue;
            // The number is the slot's place in the bar, counted from 1 and including skipped
            // slots: pictures taken from the first and third slot carry 1 and 3, not 1 and 2.
            chosen.append({slot->getImageAsFreeimage(), slot->filePath, slot->rect_crop, i + 1});
        }
    }
    return reference_image_preparation::getReferenceImages(model, labels, mainSize, std::move(chosen),
                                                           create_expand_aspect_ratio, aspect);
}
