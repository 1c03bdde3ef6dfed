#include "main_window.h"

#include "prompt_ui/PromptBox.h"
#include "generation_checks.h"
#include "dam/nexo_asset_identity.h"
#include "dam/widget_thumbnail.h"

#include "vel/core/timer.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/message_box.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFileInfo>
#include <QTimer>

void MainWindow::setup_generation_buttons()
{
    if (create_button)
        connect(create_button, &QPushButton::clicked, this,
                [this] { on_generation_button_clicked(create_button); });
    if (edit_button)
        connect(edit_button, &QPushButton::clicked, this,
                [this] { on_generation_button_clicked(edit_button); });
    if (prompt_box)
        connect(prompt_box, &vel::PromptBox::backButtonClicked, this, &MainWindow::loadPromptFromExifToGui);
}

void MainWindow::on_generation_button_clicked(button_round_quillon* button)
{
    // While requests run, only the starter button is enabled and it cancels them.
    if (ai_processing_locked) {
        ai_cancel_jobs();
        return;
    }
    const bool create = button == create_button;
    const bool several = get_selected_thumbnails().size() >= 2;
    if (selection_checkbox && selection_checkbox->isChecked()) {
        if (several) {
            if (vel::message_box::warning(
                    this, tr("Continue with single image edit?"),
                    tr("The Multi Image Edit feature can't be used together with the Selection "
                       "Crop or Replace feature.\nContinue with single image edit?"),
                    QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
                return;
            deselect_thumbnails();
        }
        // Crop for Create, Replace for Edit.
        ai_generate_or_edit_image(false, !create, button, false, false);
    } else if (several) {
        // Edit to Ratio for Create, Edit Original for Edit.
        ai_generate_or_edit_multiple_images(create, false, button, true);
    } else {
        ai_generate_or_edit_image(create, false, button, false, false);
    }
}

void MainWindow::ai_generate_or_edit_multiple_images(bool generate, bool replace,
                                                     button_round_quillon* button, bool multi_mode)
{
    const QList<QPointer<widget_thumbnail>> tiles = get_selected_thumbnails();
    if (annotation_layer_marked() &&
        vel::message_box::warning(
            this, tr("Discard markings?"),
            tr("If you want to process multiple images at the same time, unfortunately, you "
               "won't be able to use in-image markings.\nIf you continue, your in-image "
               "markings will be deleted. Continue?"),
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;

    folder_concern->set_newcomer_detection_enabled(false);
    for (const QPointer<widget_thumbnail>& tile : tiles) {
        if (!tile)
            continue;
        if (tile->kind == widget_thumbnail::cloud) {
            // Cloud tiles have no path: the name is the one the view shows for the asset.
            QString name = QFileInfo(tile->path).fileName();
            if (name.isEmpty())
                name = nexo_asset::display_name(tile->origin.name, tile->origin.asset_id);
            if (!(view_->kind() == MainViewKind::cloud_asset && view_->shown_asset() == name) &&
                !wait_for_cloud_thumbnail(tile))
                break;
        } else if (!(view_->kind() == MainViewKind::local_file && view_->shown_file() == tile->path)) {
            do_load_image(tile->path, true);
        }
        if (!ai_generate_or_edit_image(generate, replace, button, true, multi_mode))
            break;
    }
    folder_concern->set_newcomer_detection_enabled(true);
}

void MainWindow::uncheck_annotation_tools()
{
    if (!view_->drawing_tools())
        return;
    const bool exclusive = view_->drawing_tools()->exclusive();
    view_->drawing_tools()->setExclusive(false);
    for (QAbstractButton* tool : view_->drawing_tools()->buttons())
        if (tool->isChecked())
            tool->setChecked(false);
    view_->drawing_tools()->setExclusive(exclusive);
}

bool MainWindow::check_generation_request(bool generate, bool replace)
{
    const auto critical = [this](const QString& title, const QString& text) {
        vel::message_box::critical(this, title, text, QMessageBox::Ok);
        return false;
    };
    if (current_ai_model_id.isEmpty())
        return critical(tr("No AI model selected"), tr("You have to select an AI model."));
    if (generate && (gen_aspect_ratio.x() < 1 || gen_aspect_ratio.y() < 1))
        return critical(tr("No aspect ratio selected"), tr("You have to select an aspect ratio."));

    const auto found = generation_checks::find_tab_problems(
        prompt_box->variants(), api_service.get_available_models(vel::api_proxy::ai_model_type::image),
        current_ai_model_id, gen_aspect_ratio, generate, replace);
    const auto tabs_message = [&](const QStringList& names, const QString& one, const QString& several) {
        return formatTabValidationMessage(found.enabled_count, names, one, several);
    };
    if (!found.without_prompt.isEmpty())
        return critical(
            tr("No prompt entered"),
            tabs_message(found.without_prompt,
                         tr("You have to enter a prompt for the AI where you describe what you want."),
                         tr("The following enabled tab(s) have no prompt: %1")));
    if (!found.without_valid_model.isEmpty())
        return critical(tr("No AI model selected"),
                        tabs_message(found.without_valid_model, tr("You have to select an AI model."),
                                     tr("The following enabled tab(s) have no valid AI model selected: %1")));
    if (!found.without_ratio.isEmpty())
        return critical(
            tr("No aspect ratio selected"),
            tabs_message(found.without_ratio, tr("You have to select an aspect ratio."),
                         tr("The following enabled tab(s) have no valid aspect ratio selected: %1")));
    if (!generate && (view_->image().width() <= 0 || view_->image().height() <= 0))
        return critical(tr("No image loaded"), tr("You have to load a main image to edit."));
    if (found.recommend_other_model &&
        vel::message_box::question(
            this, tr("Nano Banana Pro or FLUX.3 recommended"),
            tr("Currently, only the Nano Banana Pro and FLUX.3 1K/2K models deliver results consistent "
               "enough\n"
               "that, once the result is adjusted, there is usually no visible transition.\n"
               "We recommend choosing a Nano Banana Pro model or using FLUX.3 1K/2K for this feature.\n"),
            tr("Ignore"), tr("Cancel")) != QMessageBox::Yes)
        return false;
    return true;
}

bool MainWindow::ai_generate_or_edit_image(bool generate, bool replace, button_round_quillon* button,
                                           bool from_multi_run, bool multi_mode)
{
    setup_reference_image_view(-1);
    uncheck_annotation_tools();
    if (!history_collection || !prompt_box || !validate_dir_save())
        return false;
    if (!check_generation_request(generate, replace))
        return false;

    record_prompt_in_history();

    vel::timer t("AI: Start generating or editing image", true, 0, vel::timer::hierarchy_mode_default(),
                 true);
    QList<vel::PromptVariant> enabled;
    for (const vel::PromptVariant& variant : prompt_box->variants())
        if (variant.enabled)
            enabled.append(variant);

    ai_starter_button = button;
    set_ai_processing_locked(true);
    const bool true_size = true_size_checkbox && true_size_checkbox->isChecked();
    if (from_multi_run)
        return ai_generate_or_edit_image_inner(generate, enabled, replace, true_size, multi_mode);
    QTimer::singleShot(1, this, [this, generate, enabled, replace, true_size, multi_mode] {
        ai_generate_or_edit_image_inner(generate, enabled, replace, true_size, multi_mode);
    });
    return true;
}
