// Construction and layout of the prompt assistant dialog.
#include "DialogPromptAI.h"

#include "SystemPromptManager.h"
#include "assistant_settings.h"
#include "SystemPromptWidget.h"
#include "SystemTextEdit.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/dropdown_style.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"
#include "vel/ui/style_appliers.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The parent owns the label and deletes it.
QLabel* textLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(text_color_css(ui_color::text));
    return label;
}

// Shared by the instruction and result fields. The expanding height, together with the equal
// stretch they get in setupUI, lets both share the spare height evenly.
void setUpTextField(SystemTextEdit* edit)
{
    edit->setStyleSheet(systemTextEditStyleSheet());
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    apply_dark_scrollbars(edit);
    edit->document()->setDocumentMargin(4);
    edit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
}

} // namespace

DialogPromptAI::DialogPromptAI(vel::api_proxy::api_proxy* relay, const QString& textModelId,
                               const QList<TextModel>& textModels, QSettings* settings,
                               const QString& systemPromptFolder, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_relay(relay), m_selectedTextModelId(textModelId),
      m_textModels(textModels)
{
    setWindowTitle(tr("AI Prompt Assistant"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setStyleSheet(dialog_css());
    // Must exist before setupUI, which asks it for the system prompt widget. The dialog is its
    // parent and deletes it.
    m_systemPromptManager =
        new SystemPromptManager(m_settings, assistant_settings::assistant_system_prompt_selected_id,
                                systemPromptFolder,
                                assistant_settings::assistant_system_prompt_items, this);
    setupUI();
}

DialogPromptAI::~DialogPromptAI()
{
    // Done in the destructor body because the dialog's members still exist here; they are
    // destroyed after it.
    abandonActivePromptRequest();
}

// The minimum width comes from the wider of the two samples, measured in the dialog's font. The
// samples for priced buttons include a price, so the button need not grow when one appears.
// Samples of 120 and 150 pixels give 150 + 24 = 174; a longer label can still widen the button.
button_round_quillon* DialogPromptAI::makeRoundButton(const QString& label, const char* englishSample,
                                                      const char* germanSample)
{
    auto* button = new button_round_quillon(label, QString(), this);
    button->setFixedHeight(30);
    const QFontMetrics metrics(font());
    // The samples are read as UTF-8 because they hold characters such as the star and the German
    // sharp s.
    const int sample = qMax(metrics.horizontalAdvance(QString::fromUtf8(englishSample)),
                            metrics.horizontalAdvance(QString::fromUtf8(germanSample)));
    button->setMinimumWidth(sample + 24);
    return button;
}

// Builds the dialog from top to bottom, so the order of the calls is the order on screen. The
// clicks are connected last, when all the buttons exist.
void DialogPromptAI::setupUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(20, 20, 20, 20);
    setupModelSelector(layout);
    // With fewer than two models there is no selector, and its gap is left out as well.
    if (m_modelSelector)
        layout->addSpacing(15);

    m_instructionLabel = textLabel(tr("Prompt Instruction:"), this);
    m_instructionLabel->setWordWrap(true);
    layout->addWidget(m_instructionLabel);
    layout->addSpacing(8);
    m_commandEdit = new SystemTextEdit(this);
    setUpTextField(m_commandEdit);
    m_commandEdit->setPlaceholderText(tr("Please improve my prompt."));
    layout->addWidget(m_commandEdit, 1);
    layout->addSpacing(15);

    auto* appendLabel = textLabel(tr("Append system prompt:"), this);
    appendLabel->setWordWrap(true);
    layout->addWidget(appendLabel);
    layout->addSpacing(8);
    m_systemPromptWidget = m_systemPromptManager->createWidget(this);
    // The system prompt widget reports when its editor opens or closes, so the dialog can react to
    // the change.
    connect(m_systemPromptWidget, &SystemPromptWidget::editorVisibilityChanged, this,
            &DialogPromptAI::onEditorVisibilityChanged);
    layout->addWidget(m_systemPromptWidget);
    layout->addSpacing(15);

    auto* group = new QVBoxLayout();
    group->setSpacing(15);
    group->setContentsMargins(0, 0, 0, 0);
    auto* requestRow = new QHBoxLayout();
    requestRow->setSpacing(20);
    requestRow->setContentsMargins(0, 0, 0, 0);
    m_newPromptButton = makeRoundButton(tr("New Prompt"), "New Prompt (★1)", "Neuer Prompt (★1)");
    m_editPromptButton = makeRoundButton(tr("Edit Prompt"), "Edit Prompt (★1)", "Prompt bearbeiten (★1)");
    requestRow->addWidget(m_newPromptButton);
    requestRow->addWidget(m_editPromptButton);
    requestRow->addStretch();
    group->addLayout(requestRow);
    m_statusLabel = new QLabel(this);
    m_statusLabel->setTextFormat(Qt::PlainText); // relay error texts are not markup
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // A hidden widget takes no room in the layout, so the buttons and the result row move together
    // until there is a status to show.
    m_statusLabel->hide();
    group->addWidget(m_statusLabel);
    auto* resultRow = new QHBoxLayout();
    resultRow->setContentsMargins(0, 0, 0, 6);
    m_resultLabel = textLabel(tr("Prompt:"), this);
    resultRow->addWidget(m_resultLabel, 0, Qt::AlignVCenter);
    resultRow->addStretch();
    m_copyButton = new QPushButton(tr("Copy"), this);
    const QFontMetrics copyMetrics(m_copyButton->font());
    // Wide enough for the current label and for the German one, whichever is longer, plus 10
    // pixels.
    m_copyButton->setMinimumWidth(qMax(copyMetrics.horizontalAdvance(m_copyButton->text()) + 10,
                                       copyMetrics.horizontalAdvance(QStringLiteral("Kopieren")) + 10));
    m_copyButton->setStyleSheet(
        QStringLiteral("QPushButton { background-color:%1; border:1px solid %2; border-radius:3px; color:%3; "
                       "font-size:12px; padding:0 5px; min-width: 1em; }QPushButton:hover { background-color:%4; }"
                       "QPushButton:pressed { background-color:%5; }")
            .arg(ui_color::css(ui_color::field), ui_color::css(ui_color::border), ui_color::css(ui_color::text),
                 ui_color::css(ui_color::button_hover), ui_color::css(ui_color::button_pressed)));
    resultRow->addWidget(m_copyButton);
    group->addLayout(resultRow);
    layout->addLayout(group);

    m_resultEdit = new SystemTextEdit(this);
    setUpTextField(m_resultEdit);
    layout->addWidget(m_resultEdit, 1);
    layout->addSpacing(15);

    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(25);
    m_cancelButton = makeRoundButton(tr("Cancel"), "Cancel", "Abbrechen");
    m_applyButton = makeRoundButton(tr("Apply"), "Apply", "Anwenden");
    m_applyAndCloseButton = makeRoundButton(tr("Apply & Close"), "Apply & Close", "Anwenden & Schließen");
    bottom->addWidget(m_cancelButton);
    bottom->addStretch();
    bottom->addWidget(m_applyButton);
    bottom->addWidget(m_applyAndCloseButton);
    layout->addLayout(bottom);

    connect(m_newPromptButton, &QPushButton::clicked, this, &DialogPromptAI::onNewPromptClicked);
    connect(m_editPromptButton, &QPushButton::clicked, this, &DialogPromptAI::onEditPromptClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &DialogPromptAI::onCancelClicked);
    connect(m_applyButton, &QPushButton::clicked, this, &DialogPromptAI::onApplyClicked);
    connect(m_applyAndCloseButton, &QPushButton::clicked, this, &DialogPromptAI::onApplyAndCloseClicked);
    connect(m_copyButton, &QPushButton::clicked, this, &DialogPromptAI::onCopyResultClicked);
}

// Adds a row for choosing the text model, but just when there is a choice: with no model or a
// single one it returns and m_modelSelector is not set, which other methods check for.
void DialogPromptAI::setupModelSelector(QVBoxLayout* layout)
{
    if (!layout || m_textModels.size() < 2)
        return;
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    row->addWidget(textLabel(tr("Text Model:"), this));
    m_modelSelector = new vel::native_button_combobox(displayNameForModelId(m_selectedTextModelId), this);
    m_modelSelector->setFixedHeight(30);
    m_modelSelector->wheel_enabled = false;
    ui_color::wire_dropdown(m_modelSelector);
    for (const TextModel& model : std::as_const(m_textModels)) {
        // A copy of the id, captured by value, because the callback runs long after this loop has
        // ended.
        const QString id = model.first;
        vel::button_dark_flat* button =
            m_modelSelector->add_button(model.second, std::function<void(QString)>([this, id](QString) {
                                            selectTextModel(id);
                                        }));
        // Appended to the existing style sheet rather than replacing it, so the button keeps its
        // other rules.
        button->setStyleSheet(button->styleSheet() + QStringLiteral("QPushButton{text-align:left;background:transparent;}"));
    }
    // Takes the same path as a click, so the caption is set in one place. The prompt buttons do
    // not exist yet; onModelSelectionChanged returns early because no prices have been set at this
    // point.
    selectTextModel(m_selectedTextModelId);
    row->addWidget(m_modelSelector, 1);
    layout->addLayout(row);
}

// Takes the first model with this id; an unknown id gives an empty name.
QString DialogPromptAI::displayNameForModelId(const QString& id) const
{
    for (const TextModel& model : m_textModels) {
        if (model.first == id)
            return model.second;
    }
    return QString();
}

// Used for the initial model and for later clicks. An empty id keeps the current model. An id that
// is not in the list is still stored, with an empty caption.
void DialogPromptAI::selectTextModel(const QString& id)
{
    if (id.isEmpty())
        return;
    m_selectedTextModelId = id;
    // Without a selector the choice is stored all the same, so prices still follow it.
    if (m_modelSelector) {
        m_modelSelector->caption = displayNameForModelId(id);
        m_modelSelector->update();
    }
    onModelSelectionChanged();
}

// Replaces the whole price table and looks up the selected model at once. With a price of 3 for
// that model the button reads "New Prompt (★3)"; a model missing from the table gets 0 and so
// shows no price.
void DialogPromptAI::setModelTokenPrices(const QMap<QString, int>& prices)
{
    m_tokenPrices = prices;
    if (!m_selectedTextModelId.isEmpty()) {
        m_tokenPrice = m_tokenPrices.value(m_selectedTextModelId, 0);
        updateButtonPriceTexts();
    }
}

// Sets the price directly, without the table. It lasts until a model is selected while a table is
// present, or a new table arrives.
void DialogPromptAI::setTokenPrice(int price)
{
    m_tokenPrice = price;
    updateButtonPriceTexts();
}

void DialogPromptAI::onModelSelectionChanged()
{
    // An empty table keeps the present price, so one given through setTokenPrice survives a change
    // of model. The check also protects the call made during construction, before the prompt
    // buttons exist.
    if (m_selectedTextModelId.isEmpty() || m_tokenPrices.isEmpty())
        return;
    m_tokenPrice = m_tokenPrices.value(m_selectedTextModelId, 0);
    updateButtonPriceTexts();
}

// Uses both prompt buttons without a check, so it must not run before setupUI has created them.
void DialogPromptAI::updateButtonPriceTexts()
{
    // Zero and negative prices count as unknown or free, and the label then shows no number.
    if (m_tokenPrice < 1) {
        m_newPromptButton->setText(tr("New Prompt"));
        m_editPromptButton->setText(tr("Edit Prompt"));
        return;
    }
    m_newPromptButton->setText(tr("New Prompt (★%1)").arg(m_tokenPrice));
    m_editPromptButton->setText(tr("Edit Prompt (★%1)").arg(m_tokenPrice));
}

// Keeps the prompt twice: as given, and without white space at its ends.
void DialogPromptAI::setPromptToBeEdited(const QString& prompt)
{
    m_promptToBeEdited = prompt;
    m_sourcePrompt = prompt.trimmed();
}

QString DialogPromptAI::commandText() const
{
    return m_commandEdit ? m_commandEdit->toPlainText() : QString();
}

// setPlainText replaces the whole content and clears the field's undo history.
void DialogPromptAI::setCommandText(const QString& text)
{
    if (m_commandEdit)
        m_commandEdit->setPlainText(text);
}

QString DialogPromptAI::resultText() const
{
    return m_resultEdit ? m_resultEdit->toPlainText() : QString();
}

void DialogPromptAI::setResultText(const QString& text)
{
    if (m_resultEdit)
        m_resultEdit->setPlainText(text);
}

// Empty when there is no manager, which a caller cannot tell apart from an empty system prompt.
QString DialogPromptAI::assistantSystemPrompt() const
{
    return m_systemPromptManager ? m_systemPromptManager->systemPrompt() : QString();
}

QString DialogPromptAI::assistantSystemPromptName() const
{
    return m_systemPromptManager ? m_systemPromptManager->systemPromptName() : QString();
}

// The result counts just when no request is running and the field holds more than white space; a
// result of spaces and line breaks is not usable. It reads the field itself, so edits made by the
// user count too.
bool DialogPromptAI::isUsableResultPrompt() const
{
    return !isPromptRequestInFlight() && !resultText().trimmed().isEmpty();
}
