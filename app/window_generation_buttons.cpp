/*
 * Turns clicks on the Create and Edit buttons into AI requests. A click either cancels the running
 * requests, starts one run on the picture in the view, or starts a run over several selected
 * thumbnails. Both kinds of run go through ai_generate_or_edit_image, which checks the input,
 * records the prompt, locks the buttons and passes the enabled prompt variants on. The multi run
 * loads its tiles into the main view one by one, so each must have sent its requests before the
 * next is loaded.
 */
#include "window_generation.h"

#include "main_window.h"

#include "account/account_service_notice.h"
#include "account/myvel_session.h"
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

void window_generation::setup_generation_buttons()
{
    // The window is the context object, so the connection ends with it. This object is no QObject
    // and must live as long as the window does.
    if (w.header().create_button())
        QObject::connect(w.header().create_button(), &QPushButton::clicked, &w,
                         [this] { on_generation_button_clicked(w.header().create_button()); });
    if (w.header().edit_button())
        QObject::connect(w.header().edit_button(), &QPushButton::clicked, &w,
                         [this] { on_generation_button_clicked(w.header().edit_button()); });
    if (w.header().prompt_box())
        QObject::connect(w.header().prompt_box(), &vel::PromptBox::backButtonClicked, &w, &MainWindow::loadPromptFromExifToGui);
}

void window_generation::on_generation_button_clicked(button_round_quillon* button)
{
    // While requests run, only the starter button is enabled and it cancels them.
    if (ai_processing_locked) {
        ai_cancel_jobs();
        return;
    }
    const bool create = button == w.header().create_button();
    // A single selected thumbnail still counts as a normal run on the picture in the view; the
    // multi run begins at two.
    const bool several = w.get_selected_thumbnails().size() >= 2;
    if (w.header().selection_checkbox() && w.header().selection_checkbox()->isChecked()) {
        if (several) {
            if (vel::message_box::warning(
                    &w, tr("Continue with single image edit?"),
                    tr("The Multi Image Edit feature can't be used together with the Selection "
                       "Crop or Replace feature.\nContinue with single image edit?"),
                    QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
                return;
            // Going on gives up the multi selection, and the run below works on the picture in the
            // view.
            w.deselect_thumbnails();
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

// Passes from_multi_run as true, which makes ai_generate_or_edit_image send at once. The delayed
// start of a single run would fire only after this loop had already loaded another tile's picture.
void window_generation::ai_generate_or_edit_multiple_images(bool generate, bool replace,
                                                     button_round_quillon* button, bool multi_mode)
{
    // The list is taken once, as loading pictures may change the selection. A tile deleted
    // meanwhile turns null and is skipped.
    const QList<QPointer<widget_thumbnail>> tiles = w.get_selected_thumbnails();
    if (w.annotation_layer_marked() &&
        vel::message_box::warning(
            &w, tr("Discard markings?"),
            tr("If you want to process multiple images at the same time, unfortunately, you "
               "won't be able to use in-image markings.\nIf you continue, your in-image "
               "markings will be deleted. Continue?"),
            QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;

    // Both breaks in the loop lead to the line that switches detection on again; a return from
    // inside the loop would leave it off.
    w.folder().set_newcomer_detection_enabled(false);
    for (const QPointer<widget_thumbnail>& tile : tiles) {
        if (!tile)
            continue;
        if (tile->kind == widget_thumbnail::cloud) {
            // Cloud tiles have no path: the name is the one the view shows for the asset.
            QString name = QFileInfo(tile->path).fileName();
            if (name.isEmpty())
                name = nexo_asset::display_name(tile->origin.name, tile->origin.asset_id);
            // A picture already in the view is not fetched again. When waiting for a cloud tile
            // fails, the whole run ends, not just this tile.
            if (!(w.image_view().kind() == MainViewKind::cloud_asset && w.image_view().shown_asset() == name) &&
                !w.wait_for_cloud_thumbnail(tile))
                break;
        } else if (!(w.image_view().kind() == MainViewKind::local_file && w.image_view().shown_file() == tile->path)) {
            w.do_load_image(tile->path, true);
        }
        // A failed check or a cancelled question ends the run, so the user does not meet the same
        // message once per tile.
        if (!ai_generate_or_edit_image(generate, replace, button, true, multi_mode))
            break;
    }
    w.folder().set_newcomer_detection_enabled(true);
}

void window_generation::uncheck_annotation_tools()
{
    if (!w.image_view().drawing_tools())
        return;
    // Qt does not let the checked button of an exclusive group be unchecked, so the group is made
    // non-exclusive for the loop and then gets its earlier setting back.
    const bool exclusive = w.image_view().drawing_tools()->exclusive();
    w.image_view().drawing_tools()->setExclusive(false);
    for (QAbstractButton* tool : w.image_view().drawing_tools()->buttons())
        if (tool->isChecked())
            tool->setChecked(false);
    w.image_view().drawing_tools()->setExclusive(exclusive);
}

// The checks run in order and the first failure ends them, so the user sees one message at a time.
// General causes come first, then problems of single tabs, then the main image.
bool window_generation::check_generation_request(bool generate, bool replace)
{
    // Returns false so that a check can show its message and end the method in one statement.
    const auto critical = [this](const QString& title, const QString& text) {
        vel::message_box::critical(&w, title, text, QMessageBox::Ok);
        return false;
    };
    // No models because the account service has not answered: that is what the user must learn.
    if (const QPointer<myvel::myvel_session> session = myvel::myvel_session::instance();
        session && session->account_service().unreachable()
        && api_service.get_available_models(vel::api_proxy::ai_model_type::image).isEmpty()) {
        // An unreachable service stops the run only while the model list is empty; with models at
        // hand the checks go on. The retry starts before the box opens, so it need not wait for
        // the user to close it.
        session->account_service().retry_now();
        return critical(tr("Account service unreachable"),
                        myvel::account_service_notice::text_for(session->account_service().address(),
                                                                session->account_service().reason()));
    }
    if (current_ai_model_id.isEmpty())
        return critical(tr("No AI model selected"), tr("You have to select an AI model."));
    // Only Create needs a ratio here. A ratio never chosen is 0:0 and fails this test.
    if (generate && (gen_aspect_ratio.x() < 1 || gen_aspect_ratio.y() < 1))
        return critical(tr("No aspect ratio selected"), tr("You have to select an aspect ratio."));

    const auto found = generation_checks::find_tab_problems(
        w.header().prompt_box()->variants(), api_service.get_available_models(vel::api_proxy::ai_model_type::image),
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
    // This also covers crop and replace in a selection, since the click handler starts both with
    // generate set to false.
    if (!generate && (w.image_view().image().width() <= 0 || w.image_view().image().height() <= 0))
        return critical(tr("No image loaded"), tr("You have to load a main image to edit."));
    // The question comes last because it is the one objection the user may override; any answer
    // but Yes ends the run.
    if (found.recommend_other_model &&
        vel::message_box::question(
            &w, tr("Nano Banana Pro or FLUX.3 recommended"),
            tr("Currently, only the Nano Banana Pro and FLUX.3 1K/2K models deliver results consistent "
               "enough\n"
               "that, once the result is adjusted, there is usually no visible transition.\n"
               "We recommend choosing a Nano Banana Pro model or using FLUX.3 1K/2K for this feature.\n"),
            tr("Ignore"), tr("Cancel")) != QMessageBox::Yes)
        return false;
    return true;
}

bool window_generation::ai_generate_or_edit_image(bool generate, bool replace, button_round_quillon* button,
                                           bool from_multi_run, bool multi_mode)
{
    w.setup_reference_image_view(-1);
    uncheck_annotation_tools();
    // The folder check stands last as it may open a dialog, which would be pointless without a
    // history or a prompt box.
    if (!w.library().history() || !w.header().prompt_box() || !w.validate_dir_save())
        return false;
    if (!check_generation_request(generate, replace))
        return false;

    // Recorded only after the checks, so a refused run leaves no entry.
    w.record_prompt_in_history();

    vel::timer t("AI: Start generating or editing image", true, 0, vel::timer::hierarchy_mode_default(),
                 true);
    // These are copies, so edits in the prompt box before the delayed start do not change what is
    // sent.
    QList<vel::PromptVariant> enabled;
    for (const vel::PromptVariant& variant : w.header().prompt_box()->variants())
        if (variant.enabled)
            enabled.append(variant);

    ai_starter_button = button;
    // Locked before the timer is set, so a second click in the meantime reaches the cancel branch
    // instead of starting another run. The starter button is stored first, so it is already known
    // when the lock takes effect.
    set_ai_processing_locked(true);
    const bool true_size = w.header().true_size_checkbox() && w.header().true_size_checkbox()->isChecked();
    if (from_multi_run)
        return ai_generate_or_edit_image_inner(generate, enabled, replace, true_size, multi_mode);
    // Returning to the event loop first lets the locked buttons be drawn before the requests are
    // prepared. The true returned below therefore says only that the run was scheduled, whereas a
    // multi run gets the real result.
    QTimer::singleShot(1, &w, [this, generate, enabled, replace, true_size, multi_mode] {
        ai_generate_or_edit_image_inner(generate, enabled, replace, true_size, multi_mode);
    });
    return true;
}
