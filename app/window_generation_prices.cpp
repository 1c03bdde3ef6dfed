/*
 * Keeps the create and edit buttons, the drawing tools and the token label in step with the
 * generation state. The lock flag and the starter button are the shared state: locking sets them
 * on the widgets and then has the price labels rebuilt from both. The price and fit methods
 * collect plain values from the window, hand them to token_prices and write the answer back, so no
 * pricing rule lives here. Cancelling releases the lock and flags the running jobs.
 */
#include "window_generation.h"

#include "main_window.h"

#include "prompt_ui/PromptBox.h"
#include "prompt_ui/ref_image_bar.h"
#include "token_prices.h"

#include "prompt_ui/widget_reference.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/label.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLoggingCategory>

namespace {

// Only marks the text for translation and returns it untranslated; the lookup happens when the
// tooltip is built through tr(), so it follows the language active at that moment.
const char* resolution_text()
{
    return QT_TRANSLATE_NOOP(
        "MainWindow",
        "Any reference images are also included, and the AI is guided by the aspect ratio of the main image.\n"
        "If the resolution indicator is orange the resolution of your image does not match the selected AI model "
        "ideally:\n"
        "- If your selected AI model delivers a lower resolution than the image, you may get blurry results.\n"
        "- If your selected AI model delivers a higher resolution than the image, you may be able to save tokens\n"
        "  or processing time by selecting an AI model with a lower resolution.\n"
        "- If the indicator is white, the selected AI model fits to the resolution.");
}

// The accent icon is the button's warning tint.
void set_warning(button_round_quillon* button, bool on)
{
    // An unchanged accent returns early and saves a repaint. The accent is a plain field, so a
    // real change needs the explicit update() below to show.
    if (!button || button->accent == on)
        return;
    button->accent = on;
    button->update();
}

} // namespace

void window_generation::set_ai_processing_locked(bool locked)
{
    // Must be stored before update_token_prices() runs below, because the labels depend on it.
    ai_processing_locked = locked;
    // False when the starter is null or is some other button; both buttons are then treated as
    // starters.
    const bool known = ai_starter_button && (ai_starter_button == w.create_button || ai_starter_button == w.edit_button);
    for (button_round_quillon* button : {w.create_button, w.edit_button}) {
        if (!button)
            continue;
        // With the edit button as starter, locking makes edit spin and keeps it enabled, while
        // create is disabled without a spinner. With an unknown starter both spin and both stay
        // enabled. Unlocking stops both spinners and enables both, whoever started.
        const bool starter = !known || ai_starter_button == button;
        if (locked && starter)
            button->startSpinner();
        else
            button->stopSpinner();
        button->setEnabled(starter || !locked);
    }
    if (w.image_view().drawing_tools())
        for (QAbstractButton* tool : w.image_view().drawing_tools()->buttons())
            tool->setEnabled(!locked);
    if (w.image_view().reset_drawing_tool())
        w.image_view().reset_drawing_tool()->setEnabled(!locked);
    // Runs while the starter is still set, since the labels take it into account. Clearing it
    // afterwards keeps an old starter from being mistaken for the one of a later run.
    update_token_prices();
    if (!locked)
        ai_starter_button = nullptr;
}

// Fills a price_input snapshot from the window, lets token_prices turn it into two button texts
// and sets them. Widgets that do not exist leave their fields at the defaults, so it can be called
// before the window is complete.
void window_generation::update_token_prices()
{
    token_prices::price_input in;
    // Passed separately so that a missing prompt box can be told from one with an empty variant
    // list.
    in.has_prompt_box = w.prompt_box != nullptr;
    if (w.prompt_box)
        in.variants = w.prompt_box->variants();
    in.current_model_id = current_ai_model_id;
    // Only the ids are needed here, so the model entries themselves are not passed on.
    for (auto it = ai_models_available.cbegin(); it != ai_models_available.cend(); ++it)
        in.catalogue_ids.insert(it.key());
    if (model_prices)
        in.prices = *model_prices;
    if (w.ref_bar()) {
        // Names are collected for each slot with a picture, but the count takes only those that
        // are active and enabled. With two pictures, one of them switched off, this gives two
        // names and a count of 1.
        for (const widget_reference* slot : w.ref_bar()->referenceSlots()) {
            if (!slot->hasImage())
                continue;
            in.slots_with_image.append(slot->name);
            if (slot->isActiveAndEnabled())
                ++in.active_enabled_slots;
        }
    }
    in.selected_thumbnails = w.selected_thumbnail_count();
    // Other view kinds count as having no main image, even if something is on display.
    in.image_loaded = w.image_view().kind() == MainViewKind::local_file || w.image_view().kind() == MainViewKind::cloud_asset;
    in.markings = w.annotation_layer_marked();

    // The null test on the starter matters: without it a null starter would equal a create button
    // that does not exist and be reported as create.
    token_prices::starter started_by = token_prices::starter::none;
    if (ai_starter_button && ai_starter_button == w.create_button)
        started_by = token_prices::starter::create;
    else if (ai_starter_button && ai_starter_button == w.edit_button)
        started_by = token_prices::starter::edit;
    const auto labels = token_prices::labels(token_prices::compute_prices(in), in.has_prompt_box, ai_processing_locked,
                                             started_by, w.selection_checkbox && w.selection_checkbox->isChecked(),
                                             in.selected_thumbnails);
    if (w.create_button)
        w.create_button->setText(labels.create);
    if (w.edit_button)
        w.edit_button->setText(labels.edit);
}

void window_generation::update_ai_token_display()
{
    vel::label* token_label = w.sidebars().token_label_widget();
    if (!token_label)
        return;
    // The text, tooltip and optional colour all come from token_prices; an empty colour means that
    // no colour rule is added.
    const auto shown = token_prices::ai_token_display(token_info());
    QString style = ui_color::tooltip_css();
    if (!shown.colour.isEmpty())
        style += QStringLiteral("QLabel{color: %1;}").arg(shown.colour);
    token_label->setToolTip(shown.tooltip);
    token_label->setText(shown.text);
    // The whole style sheet is replaced on each call, so a colour from an earlier state does not
    // linger once the new state has none.
    token_label->setStyleSheet(style);
}

// Returns whether the current model suits the image or selection, together with the text for it.
// Changes nothing, so it can be asked at any time.
std::pair<bool, QString> window_generation::check_fit_for_edit() const
{
    // An empty id or one not in the catalogue becomes a null model, which the check receives as
    // such. The pointer refers into the map, so it is good only while the map stays unchanged,
    // here until the end of the call.
    const auto it = ai_models_available.constFind(current_ai_model_id);
    const vel::api_proxy::ai_model_info* model =
        current_ai_model_id.isEmpty() || it == ai_models_available.constEnd() ? nullptr : &it.value();
    const QSize size(w.image_view().image().width(), w.image_view().image().height());
    // The crop is in fractions of the image, not pixels, which is why the size goes along with it.
    const QRectF crop = w.rect_crop().rect;
    const auto fit = token_prices::check_fit_for_edit(model, size, w.selection_checkbox && w.selection_checkbox->isChecked(),
                                                      crop);
    return {fit.fits, fit.text};
}

// Sets the warning tints first and the tooltips after, so the early return for several thumbnails
// still leaves the tints current. Without an edit button nothing is updated, the create button
// included.
void window_generation::update_gen_edit_warning_icon()
{
    if (!w.edit_button)
        return;
    const bool fits = check_fit_for_edit().first;
    const bool selection = w.selection_checkbox && w.selection_checkbox->isChecked();
    set_warning(w.edit_button, !fits);
    // Create needs both a misfit and a checked selection to be tinted; for edit the misfit is
    // enough.
    set_warning(w.create_button, !fits && selection);

    // Takes precedence over the selection texts: with two or more thumbnails the selection box no
    // longer affects the tooltips.
    if (w.selected_thumbnail_count() >= 2) {
        if (w.create_button)
            w.create_button->setToolTip(
                tr("Multi Image Edit Mode. Similar to the normal Edit button but edits all marked images\n"
                   "and uses the selected aspect ratio instead of the aspect ratio of the main image."));
        w.edit_button->setToolTip(tr("Multi Image Edit Mode. Just like the normal Edit button but edits all marked images."));
        return;
    }
    const QString resolution = tr(resolution_text());
    if (selection) {
        if (w.create_button)
            w.create_button->setToolTip(
                tr("Only send the part within the selection to the AI. The rest of the image will be ignored.\n") +
                resolution);
        w.edit_button->setToolTip(tr("Only send the part within the selection to the AI, and the result will then be "
                                   "placed within this selection.\n") +
                                resolution);
    } else {
        // The resolution hint is left out here because it speaks of the main image, which this
        // mode does not use.
        if (w.create_button)
            w.create_button->setToolTip(tr("Creates a new image using any selected reference images and the selected "
                                         "aspect ratio. The main image is not used in this process."));
        w.edit_button->setToolTip(tr("Includes the main image and processes it.\n") + resolution);
    }
}

void window_generation::ai_cancel_jobs()
{
    // Any answer but Yes, such as dismissing the dialog, leaves the jobs and the lock as they are.
    if (vel::message_box::question(&w, tr("Cancel Processing?"),
                                   tr("Do you really want to ignore the result of the AI processing?"),
                                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    set_ai_processing_locked(false);
    // The jobs are only flagged and stay in the list; the request itself is not aborted here.
    // has_live_ai_job() and live_jobs() skip flagged entries from then on.
    for (const auto& job : running_ai_jobs)
        job->cancelled.store(true, std::memory_order_seq_cst);
}
