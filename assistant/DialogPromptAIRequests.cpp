// Sending requests to the text model and taking their answers.
#include "AssistantReplyCleaning.h"
#include "DialogPromptAI.h"

#include "SystemPromptManager.h"
#include "SystemTextEdit.h"
#include "assistant_log.h"

#include "ai/api_proxy.h"
#include "ai/handle.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QtDebug>

void DialogPromptAI::onNewPromptClicked()
{
    const QString instruction = commandText().trimmed();
    // The text is already trimmed, so blanks and line breaks alone count as no instruction.
    if (instruction.isEmpty()) {
        vel::message_box::information(this, tr("AI Prompt Assistant"),
                                      tr("Please enter specific instructions in the command field."),
                                      QMessageBox::Ok);
        return;
    }
    startSendPrompt(instruction);
}

// Chooses the text to edit from the result field and m_sourcePrompt. With result "B" and source
// "A" a menu asks which one; with result "A" and source "A", or no source, the result is taken at
// once; an empty result falls back to the source.
void DialogPromptAI::onEditPromptClicked()
{
    const QString result = resultText().trimmed();
    const QString source = m_sourcePrompt;
    if (!result.isEmpty() && (source.isEmpty() || source == result)) {
        startEditPromptWithBase(result);
    } else if (!result.isEmpty()) {
        QMenu menu(this);
        menu.setStyleSheet(menu_css());
        QAction* editResult = menu.addAction(tr("Edit result"));
        QAction* editOriginal = menu.addAction(tr("Edit original"));
        QAction* chosen =
            vel::message_box::run_menu(&menu, m_editPromptButton->mapToGlobal(QPoint(0, m_editPromptButton->height())));
        // Any other return value, such as a menu closed without a choice, sends nothing.
        if (chosen == editResult)
            startEditPromptWithBase(result);
        else if (chosen == editOriginal)
            startEditPromptWithBase(source);
    } else if (!source.isEmpty()) {
        startEditPromptWithBase(source);
    } else {
        vel::message_box::information(this, tr("AI Prompt Assistant"),
                                      tr("Result prompt is empty, please use the buttons to generate Result first."),
                                      QMessageBox::Ok);
    }
}

void DialogPromptAI::startEditPromptWithBase(const QString& base)
{
    QString instruction = commandText().trimmed();
    // Editing works without a typed instruction, unlike a new prompt: the placeholder shown in the
    // empty field is sent in its place.
    if (instruction.isEmpty())
        instruction = m_commandEdit->placeholderText();
    m_promptToBeEdited = base;
    // Instruction "Make it shorter" and base "A red barn" become "Make it shorter: A red barn".
    startSendPrompt(base.isEmpty() ? instruction : instruction + QStringLiteral(": ") + base);
}

void DialogPromptAI::commitSystemPromptOrRollBack(const char* warning)
{
    if (m_systemPromptManager && !m_systemPromptManager->commitSession(m_systemPromptWidget)) {
        m_systemPromptManager->rollbackSession(m_systemPromptWidget);
        // The warning goes through "%s" so that a percent sign in it is not read as a format.
        qCWarning(assistant_log, "%s", warning);
    }
}

void DialogPromptAI::startSendPrompt(const QString& text)
{
    // Has to come before systemPrompt() is read below, so that the request is built from the
    // committed editor text, or from the rolled back one if the commit fails.
    commitSystemPromptOrRollBack(
        "AI Prompt Assistant: system prompt editor could not be committed before send; edits discarded");
    if (!m_relay || m_selectedTextModelId.isEmpty()) {
        setStatusMessage(tr("Error: API proxy or text model not available."), true);
        return;
    }
    // A second request would overwrite m_activeRequestId, and the answer to the first would then
    // be dropped as stale.
    if (isPromptRequestInFlight())
        return;
    const qint64 requestId = m_nextRequestId++;
    // The id is claimed and the controls are locked before send_prompt runs, so the dialog already
    // counts as busy during that call.
    m_activeRequestId = requestId;
    setPromptRequestBusy(true);
    setStatusMessage(tr("Processing..."), false);

    const QString system =
        m_systemPromptManager ? m_systemPromptManager->systemPrompt().trimmed() : QString();
    // The system prompt follows the text after one blank line; when the text is empty it is sent
    // alone, without leading line breaks.
    QString request = text;
    if (!system.isEmpty()) {
        if (!request.isEmpty())
            request += QStringLiteral("\n\n");
        request += system;
    }
    const QPointer<vel::api_proxy::handle> handle = m_relay->send_prompt(m_selectedTextModelId, request);
    if (!handle) {
        // Without a handle no finished signal will come to end the busy state, so it is undone
        // here, before the message box blocks.
        m_activeRequestId = -1;
        setPromptRequestBusy(false);
        setStatusMessage(tr("Error: Text model not available. Please try again later."), true);
        showCritical(tr("Text model not available. Please try again later."));
        return;
    }
    m_activeRequest = handle;
    // With this as context the connection ends with the dialog, and disconnectActivePromptRequest
    // can remove it by receiver.
    connect(handle, &vel::api_proxy::handle::finished, this, [this, requestId](vel::api_proxy::handle* finished) {
        if (!finished)
            return;
        QPointer<vel::api_proxy::handle> guard(finished);
        // Waits for the next turn of the event loop, so the handle has returned from emitting its
        // signal before the answer is processed and the handle is released. The guard turns null
        // if the handle is deleted in between.
        QTimer::singleShot(0, this, [this, requestId, guard] {
            if (guard)
                onPromptRequestFinished(requestId, guard);
        });
    });
}

void DialogPromptAI::onPromptRequestFinished(qint64 requestId, vel::api_proxy::handle* handle)
{
    if (!handle)
        return;
    // If request 3 was abandoned, the active id is -1, or 4 after a new send; the late answer 3
    // then only has its handle deleted and leaves the fields alone.
    if (requestId != m_activeRequestId) {
        handle->deleteLater();
        return;
    }
    // Back to idle before the outcome is shown, because showCritical below blocks until its box is
    // closed.
    m_activeRequestId = -1;
    m_activeRequest = nullptr;
    setPromptRequestBusy(false);
    if (handle->success && handle->result_text) {
        const QString host = QUrl(m_relay ? m_relay->service_url : QString()).host();
        const QString cleaned = cleanAssistantReply(*handle->result_text, host);
        // The answer becomes the next prompt to be edited, replacing the base that
        // startEditPromptWithBase stored.
        m_promptToBeEdited = cleaned;
        setResultText(cleaned);
        clearStatusMessage();
    } else {
        const QString message = handle->error_text.isEmpty() ? tr("An error occurred.") : handle->error_text;
        setStatusMessage(message, true);
        showCritical(message);
    }
    // The dialog disposes of the handle once it has finished, after success and error alike;
    // deletion waits for the event loop.
    handle->deleteLater();
}

void DialogPromptAI::showCritical(const QString& text)
{
    vel::message_box box(QMessageBox::Critical, tr("AI Prompt Assistant"), text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText); // relay error texts are not markup
    vel::message_box::initMessageBox(&box, QMessageBox::Ok, QMessageBox::NoButton);
    vel::message_box::runMessageBox(&box);
}

void DialogPromptAI::setPromptRequestBusy(bool busy)
{
    m_commandEdit->setReadOnly(busy);
    m_resultEdit->setReadOnly(busy);
    // The Cancel button is left out on purpose: it has to stay usable to stop the running request.
    // The two text fields are made read-only instead of disabled, so their text can still be
    // selected.
    for (QWidget* w : std::initializer_list<QWidget*>{m_modelSelector, m_systemPromptWidget, m_newPromptButton,
                                                      m_editPromptButton, m_applyButton, m_applyAndCloseButton,
                                                      m_copyButton}) {
        if (w)
            w->setEnabled(!busy);
    }
}

void DialogPromptAI::setStatusMessage(const QString& text, bool error)
{
    if (!m_statusLabel)
        return;
    if (text.isEmpty()) {
        clearStatusMessage();
        return;
    }
    // Room for two lines whatever the text: a line spacing of 16 gives 32 pixels.
    m_statusLabel->setFixedHeight(2 * m_statusLabel->fontMetrics().lineSpacing());
    m_statusLabel->setText(text);
    m_statusLabel->setStyleSheet(text_color_css(error ? ui_color::error_soft : ui_color::text));
    m_statusLabel->show();
}

void DialogPromptAI::clearStatusMessage()
{
    if (!m_statusLabel)
        return;
    m_statusLabel->clear();
    m_statusLabel->setStyleSheet(text_color_css(ui_color::text));
    m_statusLabel->hide();
}

void DialogPromptAI::abandonActivePromptRequest()
{
    if (m_activeRequestId < 0 && !m_activeRequest)
        return;
    // Reset first, because disconnecting cannot take back a finished call already waiting in the
    // timer of startSendPrompt; that call now finds a different id and is dropped.
    m_activeRequestId = -1;
    if (m_activeRequest)
        disconnectActivePromptRequest();
    setPromptRequestBusy(false);
    clearStatusMessage();
}

void DialogPromptAI::disconnectActivePromptRequest()
{
    // The caller makes sure m_activeRequest is not null. Disconnecting before cancel() keeps a
    // finished signal sent by the cancelling from coming back into this dialog.
    disconnect(m_activeRequest, nullptr, this, nullptr);
    m_activeRequest->cancel();
    m_activeRequest = nullptr;
}

void DialogPromptAI::onCopyResultClicked()
{
    if (isUsableResultPrompt())
        QApplication::clipboard()->setText(resultText().trimmed(), QClipboard::Clipboard);
}
