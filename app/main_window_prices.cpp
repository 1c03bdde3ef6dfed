#include "main_window.h"

#include "prompt_ui/PromptBox.h"
#include "prompt_ui/ref_image_bar.h"
#include "token_prices.h"

#include "assistant/VisualizerWidget.h"
#include "prompt_ui/widget_reference.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/label.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLoggingCategory>

#include <cstring>
#include <vector>

namespace {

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
    if (!button || button->accent == on)
        return;
    button->accent = on;
    button->update();
}

} // namespace

bool MainWindow::annotation_layer_marked() const
{
    if (drawing_layer.isNull())
        return false;
    const QImage layer = drawing_layer.format() == QImage::Format_ARGB32 || drawing_layer.format() == QImage::Format_RGB32
                             ? static_cast<const QImage&>(drawing_layer)
                             : drawing_layer.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = reinterpret_cast<const QRgb*>(layer.constScanLine(0))[0];
    // Row by row against a row of the first pixel: the library's compare reads a picture's
    // untouched layer (every load makes one) many times faster than a loop over pixels.
    const std::vector<QRgb> uniform(std::size_t(layer.width()), first);
    const std::size_t row_bytes = uniform.size() * sizeof(QRgb);
    for (int y = 0; y < layer.height(); ++y)
        if (std::memcmp(layer.constScanLine(y), uniform.data(), row_bytes) != 0)
            return true;
    return false;
}

int MainWindow::selected_thumbnail_count() const
{
    return int(get_selected_thumbnails().size());
}

void MainWindow::set_ai_processing_locked(bool locked)
{
    ai_processing_locked = locked;
    const bool known = ai_starter_button && (ai_starter_button == create_button || ai_starter_button == edit_button);
    for (button_round_quillon* button : {create_button, edit_button}) {
        if (!button)
            continue;
        const bool starter = !known || ai_starter_button == button;
        if (locked && starter)
            button->startSpinner();
        else
            button->stopSpinner();
        button->setEnabled(starter || !locked);
    }
    if (annotation_tools)
        for (QAbstractButton* tool : annotation_tools->buttons())
            tool->setEnabled(!locked);
    if (annotation_reset_button)
        annotation_reset_button->setEnabled(!locked);
    update_token_prices();
    if (!locked)
        ai_starter_button = nullptr;
}

void MainWindow::update_token_prices()
{
    token_prices::price_input in;
    in.has_prompt_box = prompt_box != nullptr;
    if (prompt_box)
        in.variants = prompt_box->variants();
    in.current_model_id = current_ai_model_id;
    for (auto it = ai_models_available.cbegin(); it != ai_models_available.cend(); ++it)
        in.catalogue_ids.insert(it.key());
    if (model_prices)
        in.prices = *model_prices;
    if (ref_bar) {
        for (const widget_reference* slot : ref_bar->referenceSlots()) {
            if (!slot->hasImage())
                continue;
            in.slots_with_image.append(slot->name);
            if (slot->isActiveAndEnabled())
                ++in.active_enabled_slots;
        }
    }
    in.selected_thumbnails = selected_thumbnail_count();
    in.image_loaded = main_view_kind == MainViewKind::local_file || main_view_kind == MainViewKind::cloud_asset;
    in.markings = annotation_layer_marked();

    token_prices::starter started_by = token_prices::starter::none;
    if (ai_starter_button && ai_starter_button == create_button)
        started_by = token_prices::starter::create;
    else if (ai_starter_button && ai_starter_button == edit_button)
        started_by = token_prices::starter::edit;
    const auto labels = token_prices::labels(token_prices::compute_prices(in), in.has_prompt_box, ai_processing_locked,
                                             started_by, selection_checkbox && selection_checkbox->isChecked(),
                                             in.selected_thumbnails);
    if (create_button)
        create_button->setText(labels.create);
    if (edit_button)
        edit_button->setText(labels.edit);
}

void MainWindow::update_ai_token_display()
{
    if (!token_label)
        return;
    vel::api_proxy::token_info info;
    info.valid = token_valid;
    info.subscription = token_plan;
    info.used = tokens_used;
    info.limit = tokens_limit;
    const auto shown = token_prices::ai_token_display(info);
    QString style = ui_color::tooltip_css();
    if (!shown.colour.isEmpty())
        style += QStringLiteral("QLabel{color: %1;}").arg(shown.colour);
    token_label->setToolTip(shown.tooltip);
    token_label->setText(shown.text);
    token_label->setStyleSheet(style);
}

void MainWindow::update_visualizer_action_button_prices()
{
    if ((!visualizer_prices || visualizer_prices->isEmpty()) && visualizer_service.current_full_token_info.valid)
        visualizer_prices = QSharedPointer<QMap<QString, vel::api_proxy::usage_price>>::create(
            visualizer_service.current_full_token_info.prices);
    int price = 0;
    if (visualizer_prices) {
        const auto it = visualizer_prices->constFind(QStringLiteral("prompt_visualizer"));
        if (it != visualizer_prices->constEnd() && it->base_cost >= 1)
            price = it->base_cost;
    }
    visualizer_price_create = price;
    visualizer_price_edit = price;
    if (visualizer_widget)
        visualizer_widget->updateActionButtonPrices(price, price);
}

std::pair<bool, QString> MainWindow::check_fit_for_edit() const
{
    const auto it = ai_models_available.constFind(current_ai_model_id);
    const vel::api_proxy::ai_model_info* model =
        current_ai_model_id.isEmpty() || it == ai_models_available.constEnd() ? nullptr : &it.value();
    const QSize size(main_image.width(), main_image.height());
    const QRectF crop = rect_crop().rect;
    const auto fit = token_prices::check_fit_for_edit(model, size, selection_checkbox && selection_checkbox->isChecked(),
                                                      crop);
    return {fit.fits, fit.text};
}

void MainWindow::update_gen_edit_warning_icon()
{
    if (!edit_button)
        return;
    const bool fits = check_fit_for_edit().first;
    const bool selection = selection_checkbox && selection_checkbox->isChecked();
    set_warning(edit_button, !fits);
    set_warning(create_button, !fits && selection);

    if (selected_thumbnail_count() >= 2) {
        if (create_button)
            create_button->setToolTip(
                tr("Multi Image Edit Mode. Similar to the normal Edit button but edits all marked images\n"
                   "and uses the selected aspect ratio instead of the aspect ratio of the main image."));
        edit_button->setToolTip(tr("Multi Image Edit Mode. Just like the normal Edit button but edits all marked images."));
        return;
    }
    const QString resolution = tr(resolution_text());
    if (selection) {
        if (create_button)
            create_button->setToolTip(
                tr("Only send the part within the selection to the AI. The rest of the image will be ignored.\n") +
                resolution);
        edit_button->setToolTip(tr("Only send the part within the selection to the AI, and the result will then be "
                                   "placed within this selection.\n") +
                                resolution);
    } else {
        if (create_button)
            create_button->setToolTip(tr("Creates a new image using any selected reference images and the selected "
                                         "aspect ratio. The main image is not used in this process."));
        edit_button->setToolTip(tr("Includes the main image and processes it.\n") + resolution);
    }
}

void MainWindow::ai_cancel_jobs()
{
    if (vel::message_box::question(this, tr("Cancel Processing?"),
                                   tr("Do you really want to ignore the result of the AI processing?"),
                                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    set_ai_processing_locked(false);
    for (const auto& job : running_ai_jobs)
        job->cancelled.store(true, std::memory_order_seq_cst);
}
