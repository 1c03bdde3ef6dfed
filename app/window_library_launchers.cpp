/*
 * Connects the launcher buttons to the tools they open: the image system prompt, the prompt
 * assistant, the visual inspiration window and the library folder. The first two run as modal
 * dialogs that live on the stack and are placed next to the prompt box. The visual inspiration
 * window is built on first use, then kept and shown again. Its signals bring back images, which
 * are saved to the workspace, and prompts, which go through openVisualizerPromptInMainUi into the
 * prompt box.
 */
#include "window_library.h"

#include "main_window.h"

#include "main_window_log.h"
#include "window_generation.h"

#include "assistant/DialogPromptAI.h"
#include "prompt_ui/PromptBox.h"
#include "prompts/SnippetCollection.h"
#include "assistant/SystemPromptManager.h"
#include "assistant/assistant_settings.h"
#include "assistant/SystemPromptWidget.h"
#include "assistant/VisualizerWidget.h"
#include "assistant_text_models.h"
#include "dialog_placement.h"
#include "join_path.h"
#include "lambda_event_filter.h"
#include "prompts/storage_paths.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/desktop_launcher.h"
#include "vel/ui/message_box.h"
#include "vel/ui/palette.h"

#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QTemporaryFile>
#include <QVBoxLayout>

namespace {

// Created without a parent; the dialog takes ownership once the button sits in its layout.
button_round_quillon* dialogButton(const QString& text)
{
    auto* button = new button_round_quillon(text, QString());
    button->setFixedSize(80, 30);
    return button;
}

// Texts from the relay are shown as they are, never read as markup.
void warnPlain(QWidget* parent, const QString& title, const QString& text)
{
    vel::message_box box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
    // A message box starts out guessing the format from the content, so plain text has to be set
    // before it is shown.
    box.setTextFormat(Qt::PlainText);
    vel::message_box::initMessageBox(&box, QMessageBox::Ok, QMessageBox::NoButton);
    vel::message_box::runMessageBox(&box);
}

} // namespace

// Call this once, after the buttons have been created. A control that is still null is skipped and
// stays unconnected, and a second call would make each click fire its slot twice.
void window_library::connect_launchers()
{
    if (window.header().prompt_box()) {
        connect(window.header().prompt_box(), &vel::PromptBox::promptSettingsButtonClicked, this,
                &window_library::openImageSystemPromptDialogFromGui);
        connect(window.header().prompt_box(), &vel::PromptBox::aiChatButtonClicked, this, &window_library::openPromptAssistantFromGui);
    }
    if (visual_inspiration_button)
        connect(visual_inspiration_button, &QPushButton::clicked, this, &window_library::openVisualInspirationFromGui);
    if (library_folder_button)
        connect(library_folder_button, &QPushButton::clicked, this, &window_library::openPromptLibraryFolderFromGui);
}

void window_library::positionDialogUnderPromptBox(QDialog* dialog)
{
    if (!dialog || !window.header().prompt_box())
        return;
    // The size must be settled before the position is worked out, as beside_box places the dialog
    // by its size.
    dialog->adjustSize();
    dialog->resize(dialog->width(), std::max(dialog->height(), dialog->minimumHeight()));
    // Without a screen a rectangle of 1 by 1 stands in, so the placement still gets a valid one.
    const QScreen* shown_on = window.screen();
    const QRect screen_rect = shown_on ? shown_on->geometry() : QRect(0, 0, 1, 1);
    // The box is given in global coordinates, the same system as the screen geometry and the move
    // of a top-level dialog.
    const QRect box(window.header().prompt_box()->mapToGlobal(QPoint(0, 0)), window.header().prompt_box()->size());
    dialog->move(dialog_placement::beside_box(box, dialog->size(), screen_rect));
}

// Edits run as a session on the manager: begun before the dialog is shown, committed and ended by
// OK, and rolled back on any other way out. A new exit path has to keep this pairing.
void window_library::openImageSystemPromptDialogFromGui()
{
    if (!system_prompt_manager)
        return;
    // On the stack, so the dialog and its child widgets live until this method returns. The
    // lambdas below may therefore hold references to it, and the rollback after the modal run can
    // still use the widget.
    QDialog dialog(&window);
    dialog.setWindowTitle(tr("Image System Prompt"));
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setModal(true);
    dialog.setMinimumWidth(480);
    dialog.setStyleSheet(dialog_css());

    auto* main_layout = new QVBoxLayout(&dialog);
    main_layout->setContentsMargins(20, 20, 20, 20);
    main_layout->setSpacing(15);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    auto* hint = new QLabel(tr("Append system prompt to all image generation prompts:"));
    hint->setWordWrap(true);
    hint->setStyleSheet(text_color_css(ui_color::text));
    inner->addWidget(hint);
    SystemPromptWidget* widget = system_prompt_manager->createWidget(&dialog);
    inner->addWidget(widget);
    main_layout->addLayout(inner);
    system_prompt_manager->beginSession(widget);
    main_layout->addStretch(1);
    // Taken right after the stretch is added: the inner layout is item 0, so this is 1. The button
    // row added later becomes item 2 and does not shift it.
    const int stretch_index = main_layout->count() - 1;

    // Spare height goes to the editor while it is open and to the empty stretch while it is
    // closed, which keeps the controls at the top. The stretch factors are switched first, so the
    // resize that follows works with the new layout.
    connect(widget, &SystemPromptWidget::editorVisibilityChanged, &dialog, [&dialog, main_layout, inner, widget,
                                                                           stretch_index] {
        const bool open = widget->isEditorOpen();
        SystemPromptManager::setEditorStretchInLayout(inner, widget);
        main_layout->setStretch(0, open ? 1 : 0);
        main_layout->setStretch(stretch_index, open ? 0 : 1);
        if (open)
            SystemPromptManager::adjustDialogVerticalSizeToSizeHint(&dialog);
        else
            SystemPromptManager::shrinkDialogVerticalSizeToSizeHint(&dialog);
    });
    // Content that changes its size while the editor is open posts a LayoutRequest, and the dialog
    // follows it. Returning false lets the widget handle the event as usual.
    new lambda_event_filter(widget, [&dialog, widget](QObject*, QEvent* event) {
        if (event->type() == QEvent::LayoutRequest && widget->isEditorOpen())
            SystemPromptManager::adjustDialogVerticalSizeToSizeHint(&dialog);
        return false;
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    button_round_quillon* cancel = dialogButton(tr("Cancel"));
    button_round_quillon* ok = dialogButton(tr("OK"));
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    main_layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(ok, &QPushButton::clicked, &dialog, [this, &dialog, widget] {
        // A refused commit leaves the dialog open with the session still running, so the user can
        // correct the input or cancel.
        if (!system_prompt_manager->commitSession(widget))
            return;
        system_prompt_manager->endSession(widget);
        dialog.accept();
    });

    positionDialogUnderPromptBox(&dialog);
    SystemPromptManager::adjustDialogVerticalSizeToSizeHint(&dialog);
    // Cancel, Escape and the title bar's close button all end here, as only the OK handler accepts
    // the dialog.
    if (vel::message_box::run_modal(&dialog) != QDialog::Accepted)
        system_prompt_manager->rollbackSession(widget);
}

void window_library::openPromptAssistantFromGui()
{
    const QList<assistant_text_models::entry> models =
        assistant_text_models::sorted(window.generation().relay().get_available_models(vel::api_proxy::ai_model_type::text));
    if (models.isEmpty()) {
        vel::message_box::information(&window, tr("AI Prompt Assistant"), tr("No text models are currently available."));
        return;
    }
    const QString key = assistant_settings::text_model_id;
    // Whether the key exists is passed apart from its value, so a choice never saved can be told
    // from one saved as empty.
    const QString preselected =
        assistant_text_models::preselected(models, window.settings().contains(key), window.settings().value(key).toString());
    DialogPromptAI dialog(&window.generation().relay(), preselected, models, &window.settings(),
                          join_path(window.app_data_folder(), vel::storage_paths::kSystemPromptsAssistant), &window);

    QMap<QString, vel::api_proxy::usage_price> table;
    const vel::api_proxy::api_proxy& relay = window.generation().relay();
    // Prices from the current token info come first, then the general price table. With neither,
    // the table stays empty and the dialog is still opened.
    if (relay.current_full_token_info.valid)
        table = relay.current_full_token_info.prices;
    else if (const auto prices = window.generation().prices())
        table = *prices;
    dialog.setModelTokenPrices(assistant_text_models::prices(models, table));
    dialog.setPromptToBeEdited(window.header().prompt_box() ? window.header().prompt_box()->promptText() : QString());
    positionDialogUnderPromptBox(&dialog);
    // The prompt box changes only when the dialog emits this signal. The result of the modal run
    // is not used, so closing the dialog does not undo a text already applied.
    connect(&dialog, &DialogPromptAI::applyRequested, this, [this](const QString& text) {
        if (window.header().prompt_box())
            window.header().prompt_box()->setPromptText(text);
    });
    vel::message_box::run_modal(&dialog);
}

void window_library::openVisualInspirationFromGui()
{
    // Everything in this block happens once. The connections belong here too: made on each
    // opening, they would pile up and handle every image or prompt several times.
    if (!visualizer_dialog) {
        visualizer_dialog = std::make_unique<QDialog>();
        QDialog* dialog = visualizer_dialog.get();
        dialog->setObjectName(QStringLiteral("dialog_visualizer"));
        dialog->setWindowTitle(tr("Visual Inspiration"));
        dialog->setModal(false);
        dialog->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint
                               | Qt::WindowCloseButtonHint);
        // The unique_ptr owns the dialog. If Qt also deleted it on close, the pointer would be
        // left dangling and the next opening would use freed memory.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->setStyleSheet(
            QStringLiteral("#dialog_visualizer{background-color:%1;}").arg(ui_color::css(ui_color::panel)));
        auto* layout = new QVBoxLayout(dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        visualizer_widget = new VisualizerWidget(&visualizer_service, dialog);
        layout->addWidget(visualizer_widget);
        dialog->setMinimumSize(840, 820);
        dialog->resize(840, 820);
        // Keeps this window from holding the application open after the main window has been
        // closed.
        dialog->setAttribute(Qt::WA_QuitOnClose, false);
        connect(visualizer_widget, &VisualizerWidget::takeMainImageClicked, this,
                &window_library::onVisualizerTakeMainImage);
        connect(visualizer_widget, &VisualizerWidget::fullImageReady, this, &window_library::onVisualizerFullImageReady);
        connect(visualizer_widget, &VisualizerWidget::fullImageFetchFailed, this, [this](const QString&, const QString& reason) {
            const QString text = reason.trimmed();
            warnPlain(&window, tr("Get Image Failed"), text.isEmpty() ? tr("The image could not be loaded.") : text);
        });
        connect(visualizer_widget, &VisualizerWidget::promptReady, this, [this](const QString& prompt, const QString&) {
            QString error;
            // On failure the method has filled the error text; the general message below covers
            // one that is blank.
            if (openVisualizerPromptInMainUi(prompt, &error))
                return;
            error = error.trimmed();
            warnPlain(&window, tr("Get Prompt Failed"),
                      error.isEmpty() ? tr("Downloaded prompt data could not be applied to the current prompt editor.")
                                      : error);
        });
        connect(visualizer_widget, &VisualizerWidget::promptFetchFailed, this, [this](const QString&, const QString& reason) {
            const QString text = reason.trimmed();
            warnPlain(&window, tr("Get Prompt Failed"), text.isEmpty() ? tr("The prompt could not be loaded.") : text);
        });
    }
    QDialog* dialog = visualizer_dialog.get();
    const QRect frame = window.frameGeometry();
    // Centres the dialog on the main window. For a window of 1600 by 1000 at (100, 50) and a
    // dialog of 840 by 820, the offset is (380, 90) and the corner (480, 140).
    const QPoint corner = frame.topLeft()
                          + QPoint((frame.width() - dialog->width()) / 2, (frame.height() - dialog->height()) / 2);
    // Runs on every opening and not just the first, since the kept dialog may show prices from
    // earlier.
    update_visualizer_action_button_prices();
    dialog->move(corner);
    // When the window is already open, show changes nothing; raise and activateWindow then bring
    // it to the front.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

void window_library::onVisualizerTakeMainImage()
{
    if (!visualizer_widget || window.image_view().image().width() < 1 || window.image_view().image().height() < 1)
        return;
    // A null result leaves the image already in the visualizer as it is.
    const QImage image = window.generate_full_image(false, QRect(), false);
    if (!image.isNull())
        visualizer_widget->loadCustomerImage(image);
}

void window_library::onVisualizerFullImageReady(const QByteArray& bytes, const QString& sourceId)
{
    if (bytes.isEmpty() || !window.validate_dir_save())
        return;
    QString saved;
    QString error;
    if (window.save_raw_image_bytes_to_workspace(bytes, sourceId, &saved, &error)) {
        qCDebug(main_window_log, "Visualizer full-size image saved to %s", qPrintable(saved));
        return;
    }
    warnPlain(&window, tr("Save Image from Visual Inpiration Tool Failed"), error.trimmed());
}

// Takes the downloaded data in one of three ways: a valid prompt file is loaded with its pictures,
// another JSON object is refused with a reason, and anything else is used as plain prompt text.
// Returns false with the reason in the optional error, which is cleared at the start.
bool window_library::openVisualizerPromptInMainUi(const QString& promptData, QString* error)
{
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (error)
        error->clear();
    const QString trimmed = promptData.trimmed();
    if (trimmed.isEmpty())
        return fail(tr("Downloaded prompt data was empty."));
    const QByteArray bytes = trimmed.toUtf8();
    QString validation;
    QString category;
    if (vel::SnippetCollection::validatePromptJson(bytes, &validation, &category)) {
        // The loading functions take a file name, so the data goes through a temporary file. It is
        // deleted when this block ends, so both the prompt and its pictures must be read before
        // then.
        QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("quillon-visualizer-prompt-XXXXXX.json")));
        if (!file.open())
            return fail(tr("Could not create a temporary file for the downloaded prompt."));
        if (file.write(bytes) != bytes.size())
            return fail(tr("Could not write the downloaded prompt to a temporary file."));
        // The file is read again by name while still open here; bytes left in the write buffer
        // would be missing from that read.
        file.flush();
        vel::Snippet snippet;
        if (!vel::SnippetCollection::loadSnippetFromFile(file.fileName(), snippet))
            return fail(tr("Downloaded prompt JSON passed validation but could not be loaded."));
        vel::SnippetPictureMap pictures = vel::SnippetCollection::referencePicturesFromPromptFile(file.fileName());
        if (!openSnippetInMainUi(snippet, std::move(pictures)))
            return fail(tr("The prompt editor is not available."));
        return true;
    }
    // Without this check, JSON that is not a valid prompt would land in the prompt box as raw
    // text. A plain sentence such as "a red fox" is not a JSON object and passes on.
    if (vel::SnippetCollection::promptPayloadIsJsonObject(bytes)) {
        validation = validation.trimmed();
        return fail(validation.isEmpty() ? tr("Downloaded prompt JSON did not match the expected prompt format.")
                                         : validation);
    }
    // Plain text becomes a prompt with a single enabled variant, A. No model or ratio is set here;
    // openSnippetInMainUi puts in the window's current ones where a variant has none.
    vel::Snippet snippet;
    snippet.text = trimmed;
    vel::SnippetVariant variant;
    variant.label = QStringLiteral("A");
    variant.text = trimmed;
    variant.enabled = true;
    snippet.variants = {variant};
    if (!openSnippetInMainUi(snippet, vel::SnippetPictureMap()))
        return fail(tr("The prompt editor is not available."));
    return true;
}

void window_library::openPromptLibraryFolderFromGui()
{
    // Creates the folder if needed, so there is something to show before the first prompt is
    // saved; an existing folder is left as it is.
    QDir().mkpath(library_folder);
    vel::desktop_launcher::show_folder(&window, tr("Prompt Library"), library_folder);
}
