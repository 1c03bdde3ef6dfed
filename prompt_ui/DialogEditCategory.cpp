/*
 * Asks for a category name in a modal dialog and checks it on each edit. The constructor builds
 * the widgets and runs a first check; after that textChanged keeps the counter, border and message
 * current. errorFor() makes every decision on the trimmed text, and OK accepts only when it
 * reports nothing.
 */
#include "DialogEditCategory.h"

#include "vel/ui/button_round_quillon.h"
#include "vel/ui/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

DialogEditCategory::DialogEditCategory(const QStringList& categoryNames, const QString& currentName,
                                       QWidget* parent)
    : QDialog(parent), m_categoryNames(categoryNames), m_initialName(currentName)
{
    setWindowTitle(tr("Edit Category"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    setMinimumWidth(400);
    setStyleSheet(dialog_css());
    setupUI();
    // Needs the widgets from setupUI(). An empty starting name shows its error at once, while an
    // unchanged one passes.
    validateField();
}

QString DialogEditCategory::categoryName() const
{
    // Trimmed in the same way as the text that was checked, so the caller gets exactly the
    // accepted name.
    return m_nameField->text().trimmed();
}

void DialogEditCategory::setupUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(15);
    layout->setContentsMargins(20, 20, 20, 20);

    auto* label = new QLabel(tr("Category Name:"), this);
    label->setStyleSheet(text_color_css(ui_color::text_body));
    layout->addWidget(label);

    m_nameField = new QLineEdit(m_initialName, this);
    m_nameField->setMaxLength(kMaxLength);
    m_nameField->setStyleSheet(getValidStyleSheet());
    layout->addWidget(m_nameField);

    // The signals are connected further down, so the first count is written by hand: "Sky" shows
    // "3/40".
    m_counterLabel = new QLabel(QStringLiteral("%1/%2").arg(m_initialName.size()).arg(kMaxLength), this);
    m_counterLabel->setAlignment(Qt::AlignRight);
    m_counterLabel->setStyleSheet(ui_color::text_css(ui_color::text_faint, 11));
    layout->addWidget(m_counterLabel);

    m_errorLabel = new QLabel(this);
    m_errorLabel->setStyleSheet(ui_color::text_css(ui_color::error, 11));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->hide();
    layout->addWidget(m_errorLabel);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(15);
    buttons->addStretch();
    auto* cancel = new button_round_quillon(tr("Cancel"), QString(), this);
    auto* ok = new button_round_quillon(tr("OK"), QString(), this);
    for (auto* b : {cancel, ok})
        b->setFixedSize(80, 30);
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    connect(m_nameField, &QLineEdit::textChanged, this, &DialogEditCategory::onCategoryNameTextChanged);
    connect(ok, &QPushButton::clicked, this, &DialogEditCategory::onOkClicked);
    connect(cancel, &QPushButton::clicked, this, &DialogEditCategory::onCancelClicked);
}

QString DialogEditCategory::errorFor(const QString& trimmed) const
{
    if (trimmed.isEmpty())
        return tr("Category name cannot be empty.");
    // The category's own name is in the list too and must stay allowed. With "Sky" being edited
    // and "Sea" also listed, "Sky" passes and "Sea" is refused; "sky" passes because the
    // comparison is case-sensitive.
    if (trimmed != m_initialName && m_categoryNames.contains(trimmed))
        return tr("A category with this name already exists.");
    return {};
}

void DialogEditCategory::onCategoryNameTextChanged(const QString& text)
{
    // Counts the raw text, outer spaces included, as the length limit does: " Sky " counts 5
    // although 3 characters are returned.
    m_counterLabel->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxLength));
    validateField();
}

bool DialogEditCategory::validateField()
{
    const QString error = errorFor(m_nameField->text().trimmed());
    m_nameField->setStyleSheet(error.isEmpty() ? getValidStyleSheet() : getInvalidStyleSheet());
    m_errorLabel->setText(error);
    m_errorLabel->setVisible(!error.isEmpty());
    return error.isEmpty();
}

void DialogEditCategory::onOkClicked()
{
    // Checked again because the OK button stays enabled while the name is invalid.
    const QString error = errorFor(m_nameField->text().trimmed());
    if (error.isEmpty()) {
        accept();
        return;
    }
    m_errorLabel->setText(error);
    m_errorLabel->show();
}

void DialogEditCategory::onCancelClicked()
{
    reject();
}

QString DialogEditCategory::getValidStyleSheet()
{
    return line_edit_css();
}

QString DialogEditCategory::getInvalidStyleSheet()
{
    // The second colour fills both borders, since arg() replaces each occurrence of %2.
    return QStringLiteral("QLineEdit {    background-color:%1;    border: 1px solid %2;    border-radius: 3px;    "
                          "padding: 5px;    color:%3;}QLineEdit:focus {    border: 2px solid %2;}")
        .arg(ui_color::css(ui_color::error_fill), ui_color::css(ui_color::error), ui_color::css(ui_color::text_body));
}
