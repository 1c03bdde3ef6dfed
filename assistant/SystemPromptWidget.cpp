// Construction, the popup rows and the selection of the system prompt picker.
#include "SystemPromptWidget.h"

#include "SystemPromptFileStore.h"
#include "SystemTextEdit.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/clear_layout.h"
#include "vel/ui/dropdown_style.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"
#include "vel/ui/style_appliers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QUuid>
#include <QVBoxLayout>

namespace {

// The alignment rule is appended to the button's current style sheet, so the rules already there
// stay in force.
vel::button_dark_flat* rowNameButton(const QString& title)
{
    auto* button = new vel::button_dark_flat(title);
    button->set_type(QStringLiteral("blank"));
    button->setStyleSheet(button->styleSheet() + QStringLiteral("QPushButton{text-align:left;}"));
    return button;
}

vel::button_dark_flat* rowIconButton(const QString& icon, const QString& tooltip)
{
    auto* button = construct_untitled_button_dark_flat(nullptr);
    button->set_type(QStringLiteral("blank"));
    button->set_icon(icon, -1, -1, vel::pixel_argb(0xFFF0F0F0u), vel::pixel_argb(0xFF818885u));
    button->scale_icon = true;
    button->setFixedSize(17, 16);
    button->setToolTip(tooltip);
    add_tooltip_style(button);
    return button;
}

QHBoxLayout* rowLayout()
{
    auto* row = new QHBoxLayout();
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(5);
    return row;
}

} // namespace

// The order matters: the combo box must exist before its rows are built, and the items must be
// loaded before the stored id can be checked against them.
SystemPromptWidget::SystemPromptWidget(QSettings* settings, QWidget* parent, const QString& selectedIdKey,
                                       vel::SystemPromptFileStore* store)
    : QWidget(parent), m_settings(settings), m_store(store), m_selectedIdKey(selectedIdKey)
{
    setupUi();
    loadItemsFromStore();
    if (m_settings)
        m_selectedId = m_settings->value(m_selectedIdKey).toString().trimmed();
    // An id without a matching item is dropped in memory only; the value in the settings is left
    // as it is.
    if (indexForId(m_selectedId) < 0)
        m_selectedId.clear();
    rebuildComboItems();
}

SystemPromptWidget::~SystemPromptWidget() = default;

// Builds the parts from top to bottom: the row with the dropdown or name field and the buttons,
// the name counter, the text label, the text area and the footer. The editor parts start hidden.
// Label, text area and footer come last in the outer layout, which lets reclaimPromptTextEdit()
// append them again in the right place.
void SystemPromptWidget::setupUi()
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    outer->addLayout(row);
    m_combo = new vel::native_button_combobox(tr("Select system prompt"), this);
    ui_color::wire_dropdown(m_combo);
    m_combo->setFixedHeight(31);
    row->addWidget(m_combo, 1);
    // Shares the row with the dropdown at the same stretch; one of the two is hidden at a time, so
    // the field takes the dropdown's place while the editor is open.
    m_nameEdit = new QLineEdit(this);
    // The field itself refuses longer input, so the name needs no cutting while the user types,
    // unlike the text area.
    m_nameEdit->setMaxLength(kMaxNameLength);
    m_nameEdit->setFixedHeight(30);
    m_nameEdit->setStyleSheet(lineEditStyleSheet(true));
    m_nameEdit->setPlaceholderText(tr("System Prompt Name"));
    m_nameEdit->hide();
    row->addWidget(m_nameEdit, 1);
    m_confirmButton = new SystemPromptConfirmButton(this);
    m_confirmButton->setFixedSize(29, 29);
    m_confirmButton->setToolTip(tr("Save system prompt"));
    m_confirmButton->hide();
    row->addWidget(m_confirmButton);
    row->addSpacing(6);
    m_toggleButton = new SystemPromptToggleButton(this);
    m_toggleButton->setFixedSize(29, 29);
    row->addWidget(m_toggleButton);

    m_nameCounter = new QLabel(QStringLiteral("0/%1").arg(kMaxNameLength), this);
    m_nameCounter->setStyleSheet(ui_color::text_css(ui_color::text_sage, 11));
    m_nameCounter->hide();
    outer->addWidget(m_nameCounter, 0, Qt::AlignLeft);

    m_textLabel = new QLabel(tr("System Prompt Text:"), this);
    m_textLabel->setStyleSheet(
        QStringLiteral("color:%1; padding-top: 15px; padding-bottom: 5px;").arg(ui_color::css(ui_color::text)));
    m_textLabel->hide();
    outer->addWidget(m_textLabel);

    m_textEdit = new SystemTextEdit(this);
    m_textEdit->setStyleSheet(systemTextEditStyleSheet());
    m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    apply_dark_scrollbars(m_textEdit);
    m_textEdit->document()->setDocumentMargin(4);
    m_textEdit->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_textEdit->hide();
    // The only stretched part of the outer layout, so extra height goes to the text.
    outer->addWidget(m_textEdit, 1);

    m_footer = new QWidget(this);
    auto* footerLayout = new QVBoxLayout(m_footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(5);
    auto* counterRow = new QHBoxLayout();
    counterRow->setContentsMargins(0, 0, 0, 0);
    counterRow->setSpacing(10);
    m_textCounter = new QLabel(QStringLiteral("0/%1").arg(kMaxTextLength), m_footer);
    m_textCounter->setStyleSheet(ui_color::text_css(ui_color::text_sage, 11));
    counterRow->addWidget(m_textCounter, 0, Qt::AlignVCenter);
    counterRow->addStretch();
    footerLayout->addLayout(counterRow);
    m_errorLabel = new QLabel(m_footer);
    m_errorLabel->setStyleSheet(ui_color::text_css(ui_color::error, 12));
    m_errorLabel->setWordWrap(true);
    // Hidden on its own as well as through the footer, because the footer is shown with each
    // opening of the editor while an error is not.
    m_errorLabel->hide();
    footerLayout->addWidget(m_errorLabel);
    m_footer->hide();
    outer->addWidget(m_footer);

    // Clicking the button while the editor is open closes it without saving.
    connect(m_toggleButton, &QPushButton::clicked, this, [this] {
        if (m_editorOpen)
            collapseEditor();
        else
            openEditorForNew();
    });
    connect(m_confirmButton, &QPushButton::clicked, this, [this] { saveFromEditor(true); });
    connect(m_nameEdit, &QLineEdit::textChanged, this, &SystemPromptWidget::updateNameSymbolCount);
    // Connected after the parts exist, as the slot updates the counter and the borders of both
    // fields.
    connect(m_textEdit, &QTextEdit::textChanged, this, &SystemPromptWidget::updateSymbolCount);
}

// Replaces the whole list, so references to earlier items and their indexes must not be used
// afterwards.
void SystemPromptWidget::loadItemsFromStore()
{
    m_items.clear();
    if (!m_store)
        return;
    for (const vel::SystemPromptRecord& r : m_store->items())
        m_items.append({r.id, r.name, r.text});
}

// Drops all rows and builds them anew, with "None" first. The closing setSelectedById() refreshes
// the caption without writing to the settings. With an empty selection it also collapses an open
// editor, so a caller that wants the editor to stay open must set m_selectedId first.
void SystemPromptWidget::rebuildComboItems()
{
    vel::clear_layout(m_combo->container_layout);
    QHBoxLayout* none = rowLayout();
    vel::button_dark_flat* noneButton = rowNameButton(tr("None"));
    connect(noneButton, &QPushButton::clicked, this, [this] {
        setSelectedById(QString(), true);
        m_combo->hidePopup();
    });
    none->addWidget(noneButton);
    m_combo->add_layout(none, false);
    for (const SystemPromptItem& item : std::as_const(m_items))
        addComboRow(item);
    setSelectedById(m_selectedId, false);
}

void SystemPromptWidget::addComboRow(const SystemPromptItem& item)
{
    QHBoxLayout* row = rowLayout();
    vel::button_dark_flat* name = rowNameButton(item.name);
    vel::button_dark_flat* edit = rowIconButton(QStringLiteral(":/images/icon_pencil.png"), tr("Edit System Prompt"));
    vel::button_dark_flat* remove =
        rowIconButton(QStringLiteral(":/images/icon_trash.png"), tr("Delete System Prompt"));
    // The name takes the spare width, which keeps the two icons at the right edge.
    row->addWidget(name, 1);
    row->addWidget(edit);
    row->addWidget(remove);
    // The handlers capture a copy of the id: item refers into m_items, which is replaced on each
    // reload, while the row's buttons live on.
    const QString id = item.id;
    connect(name, &QPushButton::clicked, this, [this, id] {
        setSelectedById(id, true);
        m_combo->hidePopup();
    });
    connect(edit, &QPushButton::clicked, this, [this, id] {
        openEditorForEdit(id);
        m_combo->hidePopup();
    });
    // The rebuild after a delete removes this button too; clear_layout deletes it later.
    connect(remove, &QPushButton::clicked, this, [this, id] { deleteItem(id); });
    m_combo->add_layout(row, false);
}

void SystemPromptWidget::deleteItem(const QString& id)
{
    // If the store does not remove the prompt, the list, the selection and the settings stay as
    // they were.
    if (!m_store || !m_store->remove(id))
        return;
    loadItemsFromStore();
    // Must happen before the rebuild: setSelectedById() ignores an unknown id, which would leave
    // the deleted prompt's name as the caption.
    if (m_selectedId == id)
        m_selectedId.clear();
    saveSelectedId();
    rebuildComboItems();
}

// Returns the position of the first match, or -1 when no item has the id.
int SystemPromptWidget::indexForId(const QString& id) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].id == id)
            return i;
    }
    return -1;
}

// Returns a copy; with no selection, or an id that is not in the list, all its fields are empty.
SystemPromptWidget::SystemPromptItem SystemPromptWidget::selectedItem() const
{
    const int index = m_selectedId.isEmpty() ? -1 : indexForId(m_selectedId);
    return index < 0 ? SystemPromptItem() : m_items[index];
}

// An empty id selects "None". An unknown id returns at once and changes neither the selection nor
// the settings. The caption is refreshed even if the id stays the same, which is what
// rebuildComboItems() relies on.
void SystemPromptWidget::setSelectedById(const QString& id, bool persist)
{
    const QString before = m_selectedId;
    if (!id.isEmpty()) {
        const int index = indexForId(id);
        if (index < 0)
            return;
        m_selectedId = id;
        m_combo->caption = m_items[index].name;
        m_combo->update();
        m_textEdit->setEnabled(true);
    } else {
        m_selectedId.clear();
        m_combo->caption = tr("None");
        m_combo->update();
        m_textEdit->setEnabled(false);
        // With "None" there is no prompt to edit, so the text area is disabled and an open editor
        // is closed without saving.
        collapseEditor();
    }
    // Saved before the signal goes out: for an empty selection the manager's handler falls back to
    // the settings and would otherwise find the previous id there.
    if (persist)
        saveSelectedId();
    // Selecting the current prompt again, as a rebuild does, emits nothing.
    if (m_selectedId != before)
        emit selectedItemChanged();
}

void SystemPromptWidget::saveSelectedId()
{
    writeSelectedId(m_selectedId);
}

void SystemPromptWidget::writeSelectedId(const QString& id)
{
    // "None" is stored as an empty string, which the constructor reads back as no selection.
    if (m_settings)
        m_settings->setValue(m_selectedIdKey, id);
}

void SystemPromptWidget::restoreItemIfMissingAndSelect(const SystemPromptItem& item, bool persist)
{
    if (item.id.isEmpty())
        return;
    // A prompt that still exists is only selected; its name and text in the store are not
    // overwritten with those of the given item.
    if (indexForId(item.id) >= 0) {
        setSelectedById(item.id, persist);
        return;
    }
    if (m_store) {
        // The old id is reused, so a settings value that names this prompt is valid again.
        m_store->upsert({item.id, item.name, item.text});
        loadItemsFromStore();
    }
    rebuildComboItems();
    // Selected after the reload and the rebuild, as the id must be in the list. If the store is
    // gone or did not take the prompt, this call finds no match and the selection stays.
    setSelectedById(item.id, persist);
}

QString SystemPromptWidget::makeId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
