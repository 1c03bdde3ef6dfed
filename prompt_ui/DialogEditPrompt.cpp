/*
 * Builds a modal form that collects a library prompt: category, name, model, aspect ratio and text
 * with variants. setupUI() assembles the blocks and connects their signals; edits then update
 * counters and borders, and prompt edits can also rewrite the name. The category comes from the
 * chooser's caption or the new-category field, as m_newCategoryMode says. OK accepts only when
 * category, name and stored text are all non-empty. The duplicate button rejects the dialog
 * instead, with m_duplicateRequested set.
 */
#include "DialogEditPrompt.h"

#include "AnimatedPlusButton.h"
#include "PromptBox.h"
#include "prompts/PromptVariantConversion.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/dropdown_style.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLabel* bodyLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(text_color_css(ui_color::text_body));
    return label;
}

vel::native_button_combobox* makeDropdown(const QString& caption, QWidget* parent)
{
    auto* combo = new vel::native_button_combobox(caption, parent);
    combo->setEditable(false);
    combo->wheel_enabled = false;
    ui_color::wire_dropdown(combo);
    return combo;
}

} // namespace

DialogEditPrompt::DialogEditPrompt(const QStringList& categoryNames, const QString& preselectedCategory,
                                   bool includeReferenceImages, const QList<ModelOption>& models,
                                   const QList<AspectRatioOption>& ratios, QWidget* parent)
    : QDialog(parent),
      m_categoryNames(categoryNames),
      m_preselectedCategory(preselectedCategory),
      m_models(models),
      m_ratios(ratios)
{
    setWindowTitle(tr("Add Prompt to Library"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    setMinimumWidth(400);
    setStyleSheet(dialog_css() + ui_color::tooltip_css());
    setupUI();
    // The checkbox exists only after setupUI(), which also connects it, so a change of state here
    // runs onIncludeReferenceImagesCheckboxChanged() just as a click does.
    m_includeCheckBox->setChecked(includeReferenceImages);
}

DialogEditPrompt::~DialogEditPrompt()
{
    // Runs before the QWidget base destroys the child widgets, so the link is cut while they still
    // exist.
    disconnectRefPreviewVariantLink();
}

void DialogEditPrompt::setupUI()
{
    // The blocks come back without a parent, and addLayout() hands each to the main layout in
    // screen order. The button row must stay the last QHBoxLayout added directly here, because
    // setWindowTitleForEdit() finds it by searching from the end.
    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setSpacing(15);
    m_mainLayout->setContentsMargins(20, 20, 20, 20);
    m_mainLayout->addLayout(buildCategoryBlock());
    m_mainLayout->addLayout(buildNameBlock());
    m_mainLayout->addLayout(buildMetadataGrid());
    m_mainLayout->addLayout(buildPromptBlock());
    m_errorLabel = new QLabel(this);
    m_errorLabel->setStyleSheet(ui_color::text_css(ui_color::error, 12));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    m_mainLayout->addWidget(m_errorLabel);
    m_mainLayout->addStretch();
    m_mainLayout->addLayout(buildButtonRow());
    fillMetadataEditors();
    updateMetadataEditorsFromActiveVariant();
}

QVBoxLayout* DialogEditPrompt::buildCategoryBlock()
{
    auto* block = new QVBoxLayout;
    block->setSpacing(0);
    block->addWidget(bodyLabel(tr("Category:"), this));
    block->addSpacing(6);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    m_categoryChooser = makeDropdown(tr("Select Category"), this);
    // Chooser and field have the same size and only one is shown at a time, so switching between
    // them leaves the plus button in place.
    m_categoryChooser->setFixedSize(325, 30);
    fillCategoryChooser();
    m_newCategoryField = new QLineEdit(this);
    m_newCategoryField->setFixedSize(325, 30);
    m_newCategoryField->setMaxLength(kMaxLength);
    m_newCategoryField->setPlaceholderText(tr("Enter new category name"));
    m_newCategoryField->setStyleSheet(getValidStyleSheet());
    m_newCategoryField->hide();
    m_plusButton = new AnimatedPlusButton(this);
    m_plusButton->setFixedSize(29, 29);
    m_plusButton->setToolTip(tr("Create new category"));
    row->addWidget(m_categoryChooser);
    row->addWidget(m_newCategoryField);
    row->addSpacing(6);
    row->addWidget(m_plusButton);
    row->addStretch();
    block->addLayout(row);

    m_categoryCounter = new QLabel(this);
    m_categoryCounter->setStyleSheet(ui_color::text_css(ui_color::text_sage, 11));
    block->addWidget(m_categoryCounter);
    block->addSpacing(6);
    m_includeCheckBox = new checkbox_quillon(tr("Include Reference Images"), this, false, ui_color::text);
    block->addWidget(m_includeCheckBox);

    m_previewStrip = new QWidget(this);
    m_previewLayout = new QHBoxLayout(m_previewStrip);
    m_previewLayout->setContentsMargins(0, 16, 0, 0);
    m_previewLayout->setSpacing(8);
    m_previewStrip->hide();
    block->addWidget(m_previewStrip);
    block->addSpacing(12);

    connect(m_newCategoryField, &QLineEdit::textChanged, this, &DialogEditPrompt::onNewCategoryTextChanged);
    connect(m_plusButton, &QPushButton::clicked, this, &DialogEditPrompt::onToggleButtonClicked);
    connect(m_includeCheckBox, &QCheckBox::stateChanged, this,
            &DialogEditPrompt::onIncludeReferenceImagesCheckboxChanged);
    return block;
}

QVBoxLayout* DialogEditPrompt::buildNameBlock()
{
    auto* block = new QVBoxLayout;
    block->setSpacing(5);
    block->addWidget(bodyLabel(tr("Prompt Name:"), this));
    m_nameField = new QLineEdit(this);
    m_nameField->setMaxLength(kMaxLength);
    m_nameField->setStyleSheet(getValidStyleSheet());
    block->addWidget(m_nameField);
    m_nameCounter = new QLabel(QStringLiteral("0/40"), this);
    m_nameCounter->setStyleSheet(ui_color::text_css(ui_color::text_sage, 11));
    block->addWidget(m_nameCounter);
    connect(m_nameField, &QLineEdit::textChanged, this, &DialogEditPrompt::onPromptNameTextChanged);
    return block;
}

QLayout* DialogEditPrompt::buildMetadataGrid()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(5);
    grid->addWidget(bodyLabel(tr("AI Model:"), this), 0, 0);
    grid->addWidget(bodyLabel(tr("Aspect Ratio:"), this), 0, 1);
    m_modelEditor = makeDropdown(tr("Not saved"), this);
    m_ratioEditor = makeDropdown(tr("Not saved"), this);
    for (auto* editor : {m_modelEditor, m_ratioEditor})
        editor->setFixedHeight(30);
    grid->addWidget(m_modelEditor, 1, 0);
    grid->addWidget(m_ratioEditor, 1, 1);
    return grid;
}

QVBoxLayout* DialogEditPrompt::buildPromptBlock()
{
    auto* block = new QVBoxLayout;
    block->setSpacing(5);
    block->addWidget(bodyLabel(tr("Prompt:"), this));
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setStyleSheet(QStringLiteral("QFrame { border: none; background-color: transparent; }"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    m_promptBox = new vel::PromptBox(frame, true);
    m_promptBox->setActionButtonsVisible(false);
    m_promptBox->setAllowVariants(true);
    m_promptBox->setMinimumHeight(80);
    frameLayout->addWidget(m_promptBox);
    block->addWidget(frame);
    // Text edits drive the validation and the automatic name. A change of variant refreshes the
    // metadata editors, which setVariants() and setActiveVariantIndex() also do themselves.
    connect(m_promptBox, &vel::PromptBox::promptTextChanged, this, &DialogEditPrompt::onPromptTextChanged);
    connect(m_promptBox, &vel::PromptBox::variantChanged, this, [this] { updateMetadataEditorsFromActiveVariant(); });
    return block;
}

QHBoxLayout* DialogEditPrompt::buildButtonRow()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(15);
    row->addStretch();
    auto* cancel = new button_round_quillon(tr("Cancel"), QString(), this);
    auto* ok = new button_round_quillon(tr("OK"), QString(), this);
    for (auto* b : {cancel, ok})
        b->setFixedSize(80, 30);
    // Enter in a line edit presses this button, so it passes through the checks in onOkClicked()
    // too.
    ok->setDefault(true);
    row->addWidget(cancel);
    row->addWidget(ok);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &DialogEditPrompt::onOkClicked);
    return row;
}

void DialogEditPrompt::fillCategoryChooser()
{
    // The callback captures the name by value, because it runs after the loop variable is gone. A
    // pick sets the caption and then goes through the same check as typed text.
    for (const QString& name : std::as_const(m_categoryNames))
        m_categoryChooser->add_button(name, std::function<void()>([this, name] {
                                          showCategoryInChooser(name);
                                          onCategoryTextChanged(name);
                                      }));
    // A preselected name that is not listed falls back to the first category: with "Portraits" and
    // "Landscapes" listed, "Old" shows "Portraits". An empty list leaves the "Select Category"
    // caption.
    if (m_categoryNames.contains(m_preselectedCategory))
        showCategoryInChooser(m_preselectedCategory);
    else if (!m_categoryNames.isEmpty())
        showCategoryInChooser(m_categoryNames.first());
}

void DialogEditPrompt::showCategoryInChooser(const QString& name)
{
    // The caption doubles as the stored selection: categoryName() reads it back, so a text put
    // here is returned as the category.
    m_categoryChooser->caption = name;
    m_categoryChooser->update();
}

QString DialogEditPrompt::normalizedPromptName(const QString& text)
{
    QString name = text;
    name.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // simplified() trims the ends and folds each run of whitespace into one space before the cut,
    // so "  red   fox " becomes "red fox" and extra blanks do not use up the kMaxLength
    // characters.
    return name.simplified().left(kMaxLength);
}

void DialogEditPrompt::setCategoryName(const QString& name)
{
    if (name.isEmpty())
        return;
    // A known name is picked in the chooser, while an unknown one goes into the new-category
    // field.
    if (m_categoryNames.contains(name)) {
        showCategoryInChooser(name);
        onCategoryTextChanged(name);
        return;
    }
    // onToggleButtonClicked() flips the mode, so calling it with the field already open would
    // close the field.
    if (!m_newCategoryMode)
        onToggleButtonClicked();
    m_newCategoryField->setText(name);
    // setText() signals nothing when the text stays the same, so the check also runs here. It
    // takes the text back from the field, which may have cut the name to kMaxLength.
    onNewCategoryTextChanged(m_newCategoryField->text());
}

void DialogEditPrompt::setPromptName(const QString& name)
{
    // This name is not recorded in m_autoName, so later prompt edits leave it alone unless it is
    // empty or happens to equal the last automatic name.
    m_nameField->setText(normalizedPromptName(name));
}

void DialogEditPrompt::setPromptText(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QString current = m_nameField->text().trimmed();
    // The name follows the prompt only while it is empty or equals the last automatic one, so a
    // name typed by the user survives. Blank text leaves the name as it is.
    if (!trimmed.isEmpty() && (current.isEmpty() || current == m_autoName)) {
        m_autoName = normalizedPromptName(trimmed);
        m_nameField->setText(m_autoName);
    }
    m_promptBox->setPromptText(text);
}

void DialogEditPrompt::setVariants(const QList<vel::PromptVariant>& variants)
{
    m_promptBox->setVariants(variants);
    updateMetadataEditorsFromActiveVariant();
}

void DialogEditPrompt::setActiveVariantIndex(int index)
{
    m_promptBox->setActiveVariant(index);
    updateMetadataEditorsFromActiveVariant();
}

void DialogEditPrompt::setDuplicateButtonInEdit(bool allowed)
{
    // Read only by setWindowTitleForEdit(), so it has to be set before that call.
    m_duplicateButtonAllowed = allowed;
}

void DialogEditPrompt::setWindowTitleForEdit()
{
    setWindowTitle(tr("Edit Prompt"));
    if (!m_duplicateButtonAllowed)
        return;
    // layout() is null for the error label and the stretch, and the cast refuses the vertical
    // blocks and the grid, so the search stops at the button row.
    QHBoxLayout* row = nullptr;
    for (int i = m_mainLayout->count() - 1; i >= 0 && !row; --i)
        row = qobject_cast<QHBoxLayout*>(m_mainLayout->itemAt(i)->layout());
    if (!row)
        return;
    const QString text = tr("Duplicate instead of Edit");
    // A button with this text was added by an earlier call; without the check a second call would
    // show two.
    for (int i = 0; i < row->count(); ++i)
        if (auto* b = qobject_cast<button_round_quillon*>(row->itemAt(i)->widget()); b && b->text() == text)
            return;
    auto* duplicate = new button_round_quillon(text, QString(), this);
    duplicate->setFixedSize(180, 30);
    // Index 0 lies before the stretch, which keeps the button at the left, apart from Cancel and
    // OK.
    row->insertWidget(0, duplicate);
    connect(duplicate, &QPushButton::clicked, this, [this] {
        // The dialog ends as rejected, just as with Cancel, and no field is checked. Only this
        // flag tells the two apart, so it is set before reject() ends the dialog.
        m_duplicateRequested = true;
        reject();
    });
}

QString DialogEditPrompt::categoryName() const
{
    // While the field is open the hidden chooser keeps its old caption, which must not be
    // returned.
    if (m_newCategoryMode)
        return m_newCategoryField->text().trimmed();
    // With no categories the chooser shows only its placeholder, which names none.
    if (m_categoryNames.isEmpty())
        return {};
    return m_categoryChooser->caption.trimmed();
}

QString DialogEditPrompt::promptName() const
{
    return normalizedPromptName(m_nameField->text());
}

QString DialogEditPrompt::promptText() const
{
    return m_promptBox ? m_promptBox->promptText().trimmed() : QString();
}

QString DialogEditPrompt::savedPromptText() const
{
    if (!m_promptBox)
        return {};
    const QList<vel::PromptVariant>& variants = m_promptBox->variants();
    // The first variant decides: when its text is blank the result is empty and onOkClicked()
    // refuses the dialog, even if a later variant has text.
    if (variants.isEmpty() || variants.first().text.trimmed().isEmpty())
        return {};
    return vel::storedPromptText(variants);
}

QList<vel::PromptVariant> DialogEditPrompt::getAllVariants() const
{
    return m_promptBox ? m_promptBox->variants() : QList<vel::PromptVariant>();
}

int DialogEditPrompt::activeVariantIndex() const
{
    return m_promptBox ? m_promptBox->activeVariantIndex() : 0;
}

bool DialogEditPrompt::isIncludeReferenceImages() const
{
    return m_includeCheckBox->isChecked();
}

void DialogEditPrompt::onToggleButtonClicked()
{
    m_newCategoryMode = !m_newCategoryMode;
    if (m_newCategoryMode) {
        m_plusButton->animateToCancel();
        m_categoryChooser->hide();
        m_newCategoryField->clear();
        m_newCategoryField->show();
        m_newCategoryField->setFocus();
        // The field is already empty on entering this mode, so clear() sends no textChanged and
        // the zero count has to be written here.
        setCounter(m_categoryCounter, QString());
    } else {
        m_plusButton->animateToPlus();
        m_categoryChooser->show();
        m_newCategoryField->hide();
        m_newCategoryField->clear();
        // Comes after the field is cleared, since clearing typed text runs
        // onNewCategoryTextChanged(), which writes a zero count into this label.
        m_categoryCounter->clear();
        m_errorLabel->hide();
    }
}

void DialogEditPrompt::setCounter(QLabel* label, const QString& text)
{
    label->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxLength));
    // The warning colour starts on reaching the limit, not past it, because the fields take no
    // more than kMaxLength characters. One character short still shows the normal colour.
    label->setStyleSheet(ui_color::text_css(text.size() < kMaxLength ? ui_color::text_sage : ui_color::warning, 11));
}

void DialogEditPrompt::onCategoryTextChanged(const QString& text)
{
    const bool valid = !text.trimmed().isEmpty();
    updateFieldValidation(QStringLiteral("category"), valid);
    // One label lists all the missing fields, so a valid entry in one hides the whole message; the
    // next OK lists what is still missing.
    if (valid)
        m_errorLabel->hide();
}

void DialogEditPrompt::onNewCategoryTextChanged(const QString& text)
{
    setCounter(m_categoryCounter, text);
    onCategoryTextChanged(text);
}

void DialogEditPrompt::onPromptNameTextChanged(const QString& text)
{
    setCounter(m_nameCounter, text);
    // Spaces alone raise the counter but do not make a valid name.
    const bool valid = !text.trimmed().isEmpty();
    updateFieldValidation(QStringLiteral("promptName"), valid);
    if (valid)
        m_errorLabel->hide();
}

void DialogEditPrompt::onPromptTextChanged(const QString& text)
{
    const QString trimmed = text.trimmed();
    updateFieldValidation(QStringLiteral("promptText"), !trimmed.isEmpty());
    if (!trimmed.isEmpty())
        m_errorLabel->hide();
    const QString current = m_nameField->text().trimmed();
    // With an empty name, typing "red fox" also names the prompt "red fox", and going on to "red
    // fox runs" renames it, because the name still equals m_autoName. Once the user changes it to
    // "Fox", it stays. Unlike in setPromptText(), emptying the prompt empties an automatic name
    // too.
    if (current.isEmpty() || current == m_autoName) {
        m_autoName = normalizedPromptName(trimmed);
        // The signal from setText() runs onPromptNameTextChanged(), which brings the name's
        // counter and border up to date.
        m_nameField->setText(m_autoName);
    }
}

void DialogEditPrompt::updateFieldValidation(const QString& field, bool valid)
{
    // The keys must match the callers' strings exactly, as an unknown one is ignored. A category
    // mark goes to whichever of its two widgets is in use.
    if (field == QLatin1String("category")) {
        if (m_newCategoryMode) {
            m_newCategoryField->setStyleSheet(valid ? getValidStyleSheet() : getInvalidStyleSheet());
        } else {
            apply_popup_style(m_categoryChooser, valid ? QColor(ui_color::popup_border) : QColor(ui_color::error));
            m_categoryChooser->update();
        }
    } else if (field == QLatin1String("promptName")) {
        m_nameField->setStyleSheet(valid ? getValidStyleSheet() : getInvalidStyleSheet());
    } else if (field == QLatin1String("promptText")) {
        m_promptBox->setValidationBorderColor(valid ? QColor(ui_color::border) : QColor(ui_color::error));
    }
}

void DialogEditPrompt::validateFields()
{
    updateFieldValidation(QStringLiteral("category"), !categoryName().isEmpty());
    updateFieldValidation(QStringLiteral("promptName"), !promptName().isEmpty());
    updateFieldValidation(QStringLiteral("promptText"), !promptText().isEmpty());
}

void DialogEditPrompt::onOkClicked()
{
    // Marks all three fields before deciding, so the user does not discover the gaps one at a
    // time.
    validateFields();
    const QString category = categoryName();
    const QString name = promptName();
    const QString text = savedPromptText();
    if (!category.isEmpty() && !name.isEmpty() && !text.isEmpty()) {
        m_errorLabel->hide();
        accept();
        return;
    }
    // The order follows the form from top to bottom: with no category and no name the message ends
    // in "Category, Prompt Name".
    QStringList missing;
    if (category.isEmpty())
        missing << tr("Category");
    if (name.isEmpty())
        missing << tr("Prompt Name");
    if (text.isEmpty())
        missing << tr("Prompt");
    m_errorLabel->setText(tr("Please fill in all required fields: %1").arg(missing.join(QStringLiteral(", "))));
    m_errorLabel->show();
}

QString DialogEditPrompt::getValidStyleSheet()
{
    return QStringLiteral("QLineEdit {    background-color:%1;    border:2px solid %2;    border-radius:5px;    "
                          "font-size:14px;    color:%3;    padding:5px;}")
        .arg(ui_color::css(ui_color::field), ui_color::css(ui_color::border), ui_color::css(ui_color::text));
}

QString DialogEditPrompt::getInvalidStyleSheet()
{
    // Only the border colour differs from the valid style. Width and padding must stay equal, or
    // the field's content would shift whenever its state changes.
    return QStringLiteral("QLineEdit {    background-color:%1;    border:2px solid %2;    border-radius:5px;    "
                          "font-size:14px;    color:%3;    padding:5px;}")
        .arg(ui_color::css(ui_color::field), ui_color::css(ui_color::error), ui_color::css(ui_color::text));
}
