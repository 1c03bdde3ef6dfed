// Applying, cancelling and the sessions of the prompt assistant dialog.
#include "DialogPromptAI.h"

#include "assistant_settings.h"
#include "SystemPromptManager.h"
#include "SystemPromptWidget.h"
#include "SystemTextEdit.h"

#include <QCloseEvent>
#include <QVBoxLayout>

namespace {

const QString kTextModelKey = assistant_settings::text_model_id;

} // namespace

void DialogPromptAI::onCancelClicked()
{
    reject();
}

void DialogPromptAI::reject()
{
    // The request goes first, so no late answer can write into the fields once the session is
    // rolled back.
    abandonActivePromptRequest();
    if (m_systemPromptManager)
        m_systemPromptManager->rollbackSession(m_systemPromptWidget);
    rollbackTextModelSession();
    QDialog::reject();
}

void DialogPromptAI::closeEvent(QCloseEvent* event)
{
    // Closing the window takes the same way out as Cancel, so the rollbacks run here too.
    event->accept();
    reject();
}

void DialogPromptAI::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    clearStatusMessage();
    if (m_systemPromptManager)
        m_systemPromptManager->beginSession(m_systemPromptWidget);
    // Takes the snapshot that reject returns to.
    beginTextModelSession();
    SystemPromptManager::adjustDialogVerticalSizeToSizeHint(this);
}

void DialogPromptAI::onApplyClicked()
{
    persistSelectedTextModel();
    persistSystemPromptUiAndEmitApplyRequested();
    // Cleared only after the signal, which takes its text from this field.
    setResultText(QString());
    // Renews the model snapshot after the save. If the dialog opened with model A and B was
    // applied, a later Cancel returns to B, not A.
    finalizeAppliedSession();
}

void DialogPromptAI::onApplyAndCloseClicked()
{
    persistSelectedTextModel();
    persistSystemPromptUiAndEmitApplyRequested();
    finalizeAppliedSession();
    accept();
}

void DialogPromptAI::persistSelectedTextModel()
{
    // An empty selection is not written, so the stored model id survives.
    if (m_settings && !m_selectedTextModelId.isEmpty())
        m_settings->setValue(kTextModelKey, m_selectedTextModelId);
}

void DialogPromptAI::persistSystemPromptUiAndEmitApplyRequested()
{
    commitSystemPromptOrRollBack("AI Prompt Assistant: system prompt editor could not be committed; edits discarded");
    const QString text = resultText().trimmed();
    // Without a usable result the model and system prompt are still saved, but no signal goes out
    // and m_sourcePrompt keeps its value.
    if (isUsableResultPrompt()) {
        emit applyRequested(text);
        m_sourcePrompt = text;
    }
}

void DialogPromptAI::finalizeAppliedSession()
{
    if (m_systemPromptManager)
        m_systemPromptManager->endSession(m_systemPromptWidget);
    beginTextModelSession();
}

void DialogPromptAI::beginTextModelSession()
{
    if (!m_settings)
        return;
    m_modelSettingExisted = m_settings->contains(kTextModelKey);
    m_modelSettingSnapshot = m_settings->value(kTextModelKey).toString();
}

void DialogPromptAI::rollbackTextModelSession()
{
    if (!m_settings)
        return;
    // A key that was absent at the start is removed again, not written back as an empty string.
    if (m_modelSettingExisted)
        m_settings->setValue(kTextModelKey, m_modelSettingSnapshot);
    else
        m_settings->remove(kTextModelKey);
}

void DialogPromptAI::onEditorVisibilityChanged()
{
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    if (!box || !m_systemPromptWidget)
        return;
    if (m_systemPromptWidget->isEditorOpen()) {
        // Both heights are measured before the editor moves into the layout, which may change
        // them. With fields of 100 and 140 and chrome of 40, the extra is 120 + 40 = 160, so a
        // dialog of 600 grows to 760.
        const int startHeight = height();
        const int average = (m_commandEdit->height() + m_resultEdit->height()) / 2;
        const int index = box->indexOf(m_systemPromptWidget);
        if (index >= 0)
            m_systemPromptWidget->hostPromptTextEditIn(box, index + 1);
        m_editorExtraHeight = qMax(average, 1) + m_systemPromptWidget->editorChromeHeightHint();
        // Lifted while resizing, then set to what the new layout needs.
        setMinimumHeight(0);
        if (height() < startHeight + m_editorExtraHeight)
            resize(width(), startHeight + m_editorExtraHeight);
        setMinimumHeight(minimumSizeHint().height());
        return;
    }
    m_systemPromptWidget->reclaimPromptTextEdit();
    // Closing takes the extra off again, 760 - 160 = 600, but does not go below the layout's
    // minimum; with no recorded extra the height stays.
    const int target = m_editorExtraHeight <= 0 ? height()
                                                : qMax(minimumSizeHint().height(), height() - m_editorExtraHeight);
    setMinimumHeight(0);
    resize(width(), target);
    setMinimumHeight(minimumSizeHint().height());
    m_editorExtraHeight = 0;
}
