// The inline editor of the system prompt picker.
#include "SystemPromptWidget.h"

#include "SystemPromptFileStore.h"
#include "SystemTextEdit.h"

#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTextCursor>

namespace {

// The warning colour applies once the limit is reached, not only beyond it.
QString counterStyle(bool full)
{
    return ui_color::text_css(full ? ui_color::warning : ui_color::text_sage, 11);
}

} // namespace

QString SystemPromptWidget::lineEditStyleSheet(bool valid)
{
    return QStringLiteral("QLineEdit{background-color:%1;border:2px solid %2;border-radius:5px;font-size:14px;"
                          "color:%3;padding:5px;}")
        .arg(ui_color::css(ui_color::field), ui_color::css(valid ? ui_color::border : ui_color::error),
             ui_color::css(ui_color::text));
}

QString SystemPromptWidget::editorName() const
{
    // Trimming makes a name of nothing but spaces count as empty in all the checks below.
    return m_nameEdit->text().trimmed();
}

QString SystemPromptWidget::editorText() const
{
    // Cut first and trimmed second, so the result can be shorter than the limit but not longer.
    return m_textEdit->toPlainText().left(kMaxTextLength).trimmed();
}

void SystemPromptWidget::openEditorForNew()
{
    openEditorForEdit(QString());
}

// Serves new prompts too: an empty id gives index -1 and empty fields. An id that is not in the
// list returns before anything on screen changes.
void SystemPromptWidget::openEditorForEdit(const QString& id)
{
    const int index = id.isEmpty() ? -1 : indexForId(id);
    if (!id.isEmpty() && index < 0)
        return;
    // Choosing "None" disables the text area, yet a new prompt must be editable from that state.
    m_textEdit->setEnabled(true);
    m_combo->hide();
    m_nameEdit->show();
    m_nameCounter->show();
    m_confirmButton->show();
    m_editingId = id;
    m_nameEdit->setText(index < 0 ? QString() : m_items[index].name);
    m_textEdit->setPlainText(index < 0 ? QString() : m_items[index].text);
    m_showValidation = false;
    m_errorLabel->hide();
    updateEditorValidationUi();
    // Called directly because setText() emits no textChanged when the text stays the same, for
    // example empty on a fresh editor.
    updateNameSymbolCount();
    updateSymbolCount();
    m_editorOpen = true;
    m_textLabel->show();
    m_textEdit->show();
    m_footer->show();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    updateGeometry();
    m_toggleButton->setOpen();
    m_nameEdit->setFocus(Qt::OtherFocusReason);
    // An existing name is selected so that typing replaces it.
    if (index >= 0)
        m_nameEdit->selectAll();
    // Emitted last, so that handlers find isEditorOpen() and the size policy already updated.
    emit editorVisibilityChanged();
}

void SystemPromptWidget::collapseEditor()
{
    // Makes repeated calls harmless; without it, each choice of "None" would emit
    // editorVisibilityChanged.
    if (!m_editorOpen)
        return;
    m_editorOpen = false;
    m_textLabel->hide();
    m_textEdit->hide();
    m_footer->hide();
    // Reset before the name is cleared, because clearing it runs the validation, which would mark
    // the empty field as an error.
    m_showValidation = false;
    m_editingId.clear();
    m_errorLabel->hide();
    m_nameEdit->hide();
    m_nameEdit->clear();
    m_nameCounter->hide();
    m_nameCounter->setText(QStringLiteral("0/%1").arg(kMaxNameLength));
    m_nameCounter->setStyleSheet(counterStyle(false));
    m_combo->show();
    m_confirmButton->hide();
    updateEditorValidationUi();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    updateGeometry();
    m_toggleButton->setClosed();
    emit editorVisibilityChanged();
}

void SystemPromptWidget::updateNameSymbolCount()
{
    const int n = int(m_nameEdit->text().size());
    m_nameCounter->setText(QStringLiteral("%1/%2").arg(n).arg(kMaxNameLength));
    m_nameCounter->setStyleSheet(counterStyle(n >= kMaxNameLength));
    updateEditorValidationUi();
}

// Enforces the text limit after the fact, since the text area has no length limit of its own. A
// paste that brings the text to 3010 is cut to 3000, and the counter shows 3000/3000 in the
// warning colour.
void SystemPromptWidget::updateSymbolCount()
{
    QString text = m_textEdit->toPlainText();
    int n = int(text.size());
    if (n > kMaxTextLength) {
        text.truncate(kMaxTextLength);
        // setPlainText re-enters through textChanged with the cut text.
        const QSignalBlocker blocker(m_textEdit);
        m_textEdit->setPlainText(text);
        // Replacing the text puts the cursor at the start, so it is moved back to the end.
        m_textEdit->moveCursor(QTextCursor::End);
        n = kMaxTextLength;
    }
    m_textCounter->setText(QStringLiteral("%1/%2").arg(n).arg(kMaxTextLength));
    m_textCounter->setStyleSheet(counterStyle(n >= kMaxTextLength));
    updateEditorValidationUi();
}

void SystemPromptWidget::updateEditorValidationUi()
{
    const bool nameOk = !editorName().isEmpty();
    const bool textOk = !editorText().isEmpty();
    // Once both fields are filled, the error state ends; emptying a field again is not marked
    // until the next failed save.
    if (nameOk && textOk && m_showValidation) {
        m_showValidation = false;
        m_errorLabel->hide();
    }
    // Each field is judged alone: after a failed save with a name but no text, only the text area
    // gets the error border.
    m_nameEdit->setStyleSheet(lineEditStyleSheet(nameOk || !m_showValidation));
    m_textEdit->setStyleSheet(systemTextEditStyleSheet(m_showValidation && !textOk));
}

void SystemPromptWidget::showFillBothMessage()
{
    // The flag must be set before the update, which draws error borders only while it is on.
    m_showValidation = true;
    updateEditorValidationUi();
    m_errorLabel->setText(tr("Please fill in both name and system prompt text."));
    m_errorLabel->show();
}

bool SystemPromptWidget::saveFromEditor(bool showErrors)
{
    // With both fields empty there is nothing to store: either the user is told, or the editor
    // closes quietly. The result is false in both cases.
    if (editorName().isEmpty() && editorText().isEmpty()) {
        if (showErrors) {
            showFillBothMessage();
        } else {
            m_errorLabel->hide();
            collapseEditor();
        }
        return false;
    }
    if (!saveEditorToStore(showErrors))
        return false;
    m_showValidation = false;
    updateEditorValidationUi();
    collapseEditor();
    return true;
}

bool SystemPromptWidget::saveEditorToStore(bool showErrors)
{
    const QString name = editorName();
    const QString text = editorText();
    // True when exactly one of the two is empty, for example a name without text.
    if (name.isEmpty() != text.isEmpty()) {
        if (showErrors)
            showFillBothMessage();
        return false;
    }
    // After the check above, an empty name means that the text is empty as well.
    if (name.isEmpty()) {
        if (showErrors)
            m_errorLabel->hide();
        return false;
    }
    // An edited prompt keeps its id and is overwritten; a new one gets a fresh id.
    const vel::SystemPromptRecord record{m_editingId.isEmpty() ? makeId() : m_editingId,
                                         name.left(kMaxNameLength), text.left(kMaxTextLength)};
    if (!m_store || !m_store->upsert(record)) {
        // The store has logged why; the user learns that the text is not kept.
        if (showErrors) {
            m_errorLabel->setText(tr("The system prompt could not be saved."));
            m_errorLabel->show();
        }
        return false;
    }
    loadItemsFromStore();
    // Set after the reload and before the rebuild, so that the rebuild finds the id and shows its
    // name. An empty selection there would collapse the editor.
    m_selectedId = record.id;
    // A further save from the same editor then updates this prompt instead of adding another.
    m_editingId = record.id;
    saveSelectedId();
    rebuildComboItems();
    return true;
}

bool SystemPromptWidget::commitOpenEditorForDialogAccept()
{
    if (!m_editorOpen)
        return true;
    // An untouched new editor must not keep the dialog from closing, so it is collapsed and counts
    // as success.
    if (editorName().isEmpty() && editorText().isEmpty()) {
        collapseEditor();
        return true;
    }
    return saveFromEditor(true);
}

void SystemPromptWidget::hostPromptTextEditIn(QBoxLayout* layout, int index)
{
    if (!layout || !m_textLabel || !m_textEdit || !m_footer)
        return;
    // The parts are already in this layout, so only the stretch is renewed; inserting them again
    // would shift their positions.
    if (m_textEdit->parentWidget() == layout->parentWidget() && layout->indexOf(m_textEdit) >= 0) {
        layout->setStretchFactor(m_textEdit, 1);
        return;
    }
    // Inserting a widget also makes it a child of the layout's parent widget. With index 2 the
    // label, text area and footer end up at 2, 3 and 4.
    layout->insertWidget(index, m_textLabel, 0);
    layout->insertWidget(index + 1, m_textEdit, 1);
    layout->insertWidget(index + 2, m_footer, 0);
}

void SystemPromptWidget::reclaimPromptTextEdit()
{
    auto* own = qobject_cast<QVBoxLayout*>(layout());
    if (!own || !m_textLabel || !m_textEdit || !m_footer)
        return;
    // Already at home, so calling this without a prior move changes nothing.
    if (m_textEdit->parentWidget() == this && own->indexOf(m_textEdit) >= 0)
        return;
    if (QWidget* host = m_textEdit->parentWidget(); host && host->layout()) {
        host->layout()->removeWidget(m_textLabel);
        host->layout()->removeWidget(m_textEdit);
        host->layout()->removeWidget(m_footer);
    }
    // Appended in the order used by setupUi(), which places them below the name counter again.
    own->addWidget(m_textLabel, 0);
    own->addWidget(m_textEdit, 1);
    own->addWidget(m_footer, 0);
}

// The height the editor needs besides the text area itself: with a label of 35 and a footer of 20
// the result is 55.
int SystemPromptWidget::editorChromeHeightHint() const
{
    const int label = m_textLabel ? qMax(1, m_textLabel->sizeHint().height()) : 0;
    const int footer = m_footer ? qMax(1, m_footer->sizeHint().height()) : 0;
    return label + footer;
}
