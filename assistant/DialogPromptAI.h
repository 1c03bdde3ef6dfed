/*
 * Turns an instruction, or an instruction plus an existing prompt, into one request to a text
 * model and offers the answer for copying or applying. A button slot builds the text,
 * startSendPrompt sends it under a fresh request id, and onPromptRequestFinished puts the cleaned
 * answer into the result field. Showing the dialog opens a session over the saved text model and
 * the system prompt editor; applying makes their changes lasting, while reject undoes them and
 * drops a running request. One request runs at a time, tracked by m_activeRequestId.
 */
#pragma once

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSettings>
#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class SystemPromptManager;
class SystemPromptWidget;
class SystemTextEdit;
class button_round_quillon;

namespace vel {
class native_button_combobox;
namespace api_proxy {
class api_proxy;
class handle;
} // namespace api_proxy
} // namespace vel

// "AI Prompt Assistant": a relay text model writes a new prompt from an
// instruction or rewrites one, with the selected assistant system prompt
// appended; an applied result goes out through applyRequested.
class DialogPromptAI : public QDialog
{
    Q_OBJECT

public:
    using TextModel = QPair<QString, QString>; // id, display name

    DialogPromptAI(vel::api_proxy::api_proxy* relay, const QString& textModelId, const QList<TextModel>& textModels,
                   QSettings* settings, const QString& systemPromptFolder, QWidget* parent = nullptr);
    ~DialogPromptAI() override;

    void setPromptToBeEdited(const QString& prompt);
    QString promptToBeEdited() const { return m_promptToBeEdited; }
    void setModelTokenPrices(const QMap<QString, int>& prices);
    void setTokenPrice(int price);
    void selectTextModel(const QString& id);
    QString selectedTextModelId() const { return m_selectedTextModelId; }
    QString displayNameForModelId(const QString& id) const;
    QString commandText() const;
    void setCommandText(const QString& text);
    QString resultText() const;
    void setResultText(const QString& text);
    QString assistantSystemPrompt() const;
    QString assistantSystemPromptName() const;
    // Tests the id and not m_activeRequest, because the id is set before send_prompt is called and
    // the handle is known only once it returns.
    bool isPromptRequestInFlight() const { return m_activeRequestId >= 0; }
    bool isUsableResultPrompt() const;

    // The parts, for tests and the opener's layout checks.
    SystemPromptWidget* systemPromptWidget() const { return m_systemPromptWidget; }
    SystemPromptManager* systemPromptManager() const { return m_systemPromptManager; }
    vel::native_button_combobox* modelSelector() const { return m_modelSelector; }
    SystemTextEdit* commandField() const { return m_commandEdit; }
    SystemTextEdit* resultField() const { return m_resultEdit; }
    QLabel* statusLine() const { return m_statusLabel; }
    button_round_quillon* newPromptButton() const { return m_newPromptButton; }
    button_round_quillon* editPromptButton() const { return m_editPromptButton; }
    button_round_quillon* cancelButton() const { return m_cancelButton; }
    button_round_quillon* applyButton() const { return m_applyButton; }
    button_round_quillon* applyAndCloseButton() const { return m_applyAndCloseButton; }
    QPushButton* copyButton() const { return m_copyButton; }

signals:
    void applyRequested(const QString& prompt);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

public slots:
    // QDialog also calls this for the Escape key, so Escape undoes the session just as Cancel
    // does.
    void reject() override;

private slots:
    void onCancelClicked();
    void onApplyClicked();
    void onApplyAndCloseClicked();
    void onNewPromptClicked();
    void onEditPromptClicked();
    void onCopyResultClicked();

private:
    void setupUI();
    void setupModelSelector(QVBoxLayout* layout);
    button_round_quillon* makeRoundButton(const QString& label, const char* englishSample, const char* germanSample);
    void onModelSelectionChanged();
    void updateButtonPriceTexts();
    void startSendPrompt(const QString& text);
    void startEditPromptWithBase(const QString& base);
    void onPromptRequestFinished(qint64 requestId, vel::api_proxy::handle* handle);
    void setPromptRequestBusy(bool busy);
    void setStatusMessage(const QString& text, bool error);
    void clearStatusMessage();
    void showCritical(const QString& text);
    void abandonActivePromptRequest();
    void disconnectActivePromptRequest();
    void beginTextModelSession();
    void rollbackTextModelSession();
    void persistSelectedTextModel();
    void persistSystemPromptUiAndEmitApplyRequested();
    void finalizeAppliedSession();
    void commitSystemPromptOrRollBack(const char* warning);
    void onEditorVisibilityChanged();

    QLabel* m_instructionLabel = nullptr;
    SystemTextEdit* m_commandEdit = nullptr;
    QLabel* m_resultLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPushButton* m_copyButton = nullptr;
    SystemTextEdit* m_resultEdit = nullptr;
    button_round_quillon* m_newPromptButton = nullptr;
    button_round_quillon* m_editPromptButton = nullptr;
    button_round_quillon* m_cancelButton = nullptr;
    button_round_quillon* m_applyButton = nullptr;
    button_round_quillon* m_applyAndCloseButton = nullptr;
    QPointer<QSettings> m_settings;
    SystemPromptManager* m_systemPromptManager = nullptr;
    SystemPromptWidget* m_systemPromptWidget = nullptr;
    vel::native_button_combobox* m_modelSelector = nullptr;
    // A plain pointer, unlike m_settings: it is tested for null but does not notice deletion, so
    // the relay has to outlive its use here.
    vel::api_proxy::api_proxy* m_relay = nullptr;
    QString m_selectedTextModelId;
    QList<TextModel> m_textModels;
    QMap<QString, int> m_tokenPrices;
    QString m_promptToBeEdited;
    // Set to the text of each apply; the edit button offers it as the original when the result
    // differs from it.
    QString m_sourcePrompt;
    QString m_modelSettingSnapshot;
    // Tells a missing key from a stored empty string, as both give an empty snapshot.
    bool m_modelSettingExisted = false;
    // -1 means idle. An answer counts only while its request id equals this one, so resetting it
    // makes a late answer stale.
    qint64 m_activeRequestId = -1;
    // Goes up by one per request, so ids run 0, 1, 2 and an old answer cannot match a newer
    // request.
    qint64 m_nextRequestId = 0;
    QPointer<vel::api_proxy::handle> m_activeRequest;
    int m_tokenPrice = 0;
    // Pixels the dialog gained for the open system prompt editor, taken off again when it closes.
    int m_editorExtraHeight = 0;
};
