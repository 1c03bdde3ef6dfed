/*
 * Drives the program's widgets with Qt events and answers its modal dialogs from a script. The
 * mouse functions turn a widget and a point into the child under that point and send the event
 * there. button, choose and press_in compare texts after plain has removed markup and mnemonic
 * marks. dialog_answers installs two shared hooks in vel::message_box, so two objects must not be
 * alive together; a dialog or menu takes the next answer from its queue, which is why answers are
 * queued before the action that opens it.
 */
#include "journey_ui.h"

#include "dam/widget_thumbnail.h"

#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTextDocumentFragment>

#include <algorithm>

namespace journey {

namespace {

QString plain(const QString& text)
{
    // "&Save" becomes "Save", so callers give the text as the user reads it.
    QString out = Qt::mightBeRichText(text) ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
    return out.remove('&').trimmed();
}

QPoint place(QWidget* widget, QPoint at)
{
    // A null point is (0, 0), so that corner itself cannot be asked for: it stands for the default
    // place.
    if (!at.isNull())
        return at;
    // A check box takes clicks on its box and its text, not on the rest of its row.
    if (qobject_cast<QCheckBox*>(widget))
        return QPoint(std::min(8, widget->width() / 2), widget->height() / 2);
    return widget->rect().center();
}

// The action of that text in the menu or one of its submenus.
QAction* action_in(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        // An entry is compared before its submenu is searched, so a submenu whose title matches
        // wins over the entries inside it.
        if (plain(action->text()) == text)
            return action;
        if (action->menu())
            if (QAction* inner = action_in(action->menu(), text))
                return inner;
    }
    return nullptr;
}

// The mouse reaches the topmost widget under the pointer, as on a screen.
QWidget* under_pointer(QWidget* widget, QPoint& local)
{
    QWidget* child = widget->childAt(local);
    if (!child)
        return widget;
    // Mouse events carry positions relative to their receiver, so the point is rewritten for the
    // child; the caller's variable changes with it.
    local = child->mapFrom(widget, local);
    return child;
}

} // namespace

QAbstractButton* button(QWidget* root, const QString& text)
{
    // Without a root all top-level widgets are searched. Only descendants are candidates, not the
    // root itself.
    const QList<QWidget*> roots = root ? QList<QWidget*>{root} : QApplication::topLevelWidgets();
    for (QWidget* top : roots) {
        for (QAbstractButton* candidate : visible<QAbstractButton>(top))
            if (candidate->text() == text || plain(candidate->text()) == text)
                return candidate;
        // Tool tips come in a second pass, so that a button showing the text wins over an earlier
        // one that only has it as its tip.
        for (QAbstractButton* candidate : visible<QAbstractButton>(top))
            if (candidate->toolTip() == text)
                return candidate;
    }
    return nullptr;
}

QStringList label_texts(QWidget* root)
{
    QStringList out;
    for (QLabel* label : visible<QLabel>(root))
        if (!label->text().isEmpty())
            out.append(plain(label->text()));
    return out;
}

QString label_starting_with(QWidget* root, const QString& prefix)
{
    for (const QString& text : label_texts(root))
        if (text.startsWith(prefix))
            return text;
    return {};
}

void click(QWidget* widget, Qt::KeyboardModifiers modifiers, QPoint at)
{
    if (!widget)
        return;
    QPoint local = place(widget, at);
    QWidget* target = under_pointer(widget, local);
    QTest::mouseClick(target, Qt::LeftButton, modifiers, local);
}

void double_click(QWidget* widget)
{
    if (!widget)
        return;
    QPoint local = widget->rect().center();
    QWidget* target = under_pointer(widget, local);
    QTest::mouseDClick(target, Qt::LeftButton, {}, local);
}

void right_click(QWidget* widget, QPoint at)
{
    if (!widget)
        return;
    QPoint local = place(widget, at);
    QWidget* target = under_pointer(widget, local);
    QTest::mousePress(target, Qt::RightButton, {}, local);
    QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
    // sendEvent returns after the handler has run, so a menu opened and answered inside it is
    // finished before the button is released.
    QApplication::sendEvent(target, &event);
    QTest::mouseRelease(target, Qt::RightButton, {}, local);
}

void type_text(QWidget* widget, const QString& text)
{
    if (!widget)
        return;
    widget->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(widget, text);
}

bool choose(vel::native_button_combobox* combo, const QString& text)
{
    if (!combo)
        return false;
    click(combo);
    // The entries may still be filling (a category's prompts are read when it is chosen).
    QPushButton* found = nullptr;
    // The entries are read again at each poll. The assignment stores the match, and its comparison
    // with nullptr makes the lambda return true.
    const bool listed = QTest::qWaitFor([&] {
        for (QPushButton* entry : combo->get_buttons())
            if (plain(entry->text()) == text && entry->isEnabled())
                return (found = entry) != nullptr;
        return false;
    }, 5000);
    if (!listed) {
        // Closed again, so that the next action does not meet an open popup.
        combo->hidePopup();
        return false;
    }
    click(found);
    // Lets the events caused by the choice run before the caller goes on.
    QTest::qWait(50);
    return true;
}

vel::native_button_combobox* combo_offering(QWidget* root, const QString& text)
{
    for (vel::native_button_combobox* combo : visible<vel::native_button_combobox>(root)) {
        for (QPushButton* entry : combo->get_buttons())
            if (plain(entry->text()) == text)
                return combo;
        // A second chance for an entry that the combo box knows but that has no button with this
        // text.
        if (combo->findText(text) >= 0)
            return combo;
    }
    return nullptr;
}

bool drop(QWidget* target, const QMimeData& data, QPoint at, Qt::DropAction action)
{
    if (!target)
        return false;
    const QPointF local = place(target, at);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(local.toPoint(), offered, &data, Qt::NoButton, Qt::NoModifier);
    enter.setDropAction(action);
    QApplication::sendEvent(target, &enter);
    // Qt delivers moves and the drop only to a widget that accepted the enter event, so a refusal
    // ends the sequence here, as it would in a real drag.
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(local.toPoint(), offered, &data, Qt::NoButton, Qt::NoModifier);
    move.setDropAction(action);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent dropped(local, offered, &data, Qt::NoButton, Qt::NoModifier);
    dropped.setDropAction(action);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

QLineEdit* line_edit_with_placeholder(QWidget* root, const QString& placeholder)
{
    for (QLineEdit* edit : visible<QLineEdit>(root))
        if (edit->placeholderText() == placeholder)
            return edit;
    return nullptr;
}

QList<widget_thumbnail*> tiles(QWidget* row)
{
    QList<widget_thumbnail*> out = visible<widget_thumbnail>(row);
    // The children come in the order of the object tree, not of the screen. Global positions are
    // compared because tiles may have different parents, whose x() values could not be compared.
    std::sort(out.begin(), out.end(), [](widget_thumbnail* a, widget_thumbnail* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    return out;
}

bool press_in(QDialog* dialog, const QString& button_text)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        for (QAbstractButton* b : box->buttons()) {
            if (plain(b->text()) == button_text) {
                b->click();
                return true;
            }
        }
    }
    // Reached for other dialogs, and for a message box in which nothing matched. Disabled buttons
    // are passed over, since click() has no effect on them. No mouse event is involved, so the
    // button's position does not matter.
    for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) {
        if ((b->text() == button_text || plain(b->text()) == button_text) && b->isEnabled()) {
            b->click();
            return true;
        }
    }
    return false;
}

dialog_answers::dialog_answers()
{
    // Both hooks capture this, so the destructor has to clear them, and the object cannot be
    // copied.
    vel::message_box::scripted_answer = [this](QDialog* dialog) {
        QString text;
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            text = box->text();
        else
            text = label_texts(dialog).join('\n');
        // Recorded before the answer runs, because the answer may close the dialog.
        seen.append(
            {QString::fromLatin1(dialog->metaObject()->className()), dialog->windowTitle(), plain(text)});
        if (answers.isEmpty()) {
            unexpected.append(dialog->windowTitle() + QStringLiteral(": ") + plain(text));
            return;
        }
        // Taken from the queue before it runs: an answer may open a further dialog, which must
        // then get the following answer and not this one again.
        const answer next = answers.takeFirst();
        next(dialog);
    };
    vel::message_box::scripted_menu_answer = [this](QMenu* menu) -> QAction* {
        if (menu_answers.isEmpty()) {
            QStringList entries;
            for (QAction* action : menu->actions())
                entries.append(action->text());
            unexpected.append(QStringLiteral("menu: ") + entries.join(QStringLiteral(", ")));
            return nullptr;
        }
        return menu_answers.takeFirst()(menu);
    };
}

dialog_answers::~dialog_answers()
{
    vel::message_box::scripted_answer = nullptr;
    vel::message_box::scripted_menu_answer = nullptr;
}

dialog_answers& dialog_answers::then(answer next)
{
    answers.append(std::move(next));
    // Returning the object lets calls be chained: then_press("Yes").then_press("OK") answers the
    // first dialog with Yes and the second with OK.
    return *this;
}

dialog_answers& dialog_answers::then_press(const QString& button_text)
{
    return then([button_text](QDialog* dialog) {
        if (!press_in(dialog, button_text))
            qWarning("journey: no button \"%s\" in \"%s\"", qPrintable(button_text),
                     qPrintable(dialog->windowTitle()));
    });
}

dialog_answers& dialog_answers::then_choose_file(const QString& path)
{
    return then([path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (!files) {
            qWarning("journey: \"%s\" is no file dialog", qPrintable(dialog->windowTitle()));
            return;
        }
        files->selectFile(path);
        // QFileDialog declares accept as protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(files, "accept");
    });
}

dialog_answers& dialog_answers::then_type(const QString& text, const QString& button_text)
{
    return then([text, button_text](QDialog* dialog) {
        QLineEdit* edit = dialog->findChild<QLineEdit*>();
        if (edit) {
            // The first key typed replaces the selected content; with an empty text the old
            // content stays.
            edit->selectAll();
            QTest::keyClicks(edit, text);
        }
        if (!press_in(dialog, button_text))
            qWarning("journey: no button \"%s\" in \"%s\"", qPrintable(button_text),
                     qPrintable(dialog->windowTitle()));
    });
}

dialog_answers& dialog_answers::then_menu(const QString& action_text)
{
    // The action is looked up when the menu opens, not when the answer is queued. A menu without
    // it still uses up this answer and leaves a note in unexpected.
    menu_answers.append([this, action_text](QMenu* menu) -> QAction* {
        if (QAction* found = action_in(menu, action_text))
            return found;
        unexpected.append(QStringLiteral("menu without \"%1\"").arg(action_text));
        return nullptr;
    });
    return *this;
}

int dialog_answers::left() const
{
    // Dialogs and menus have separate queues, so their order relative to each other is not
    // checked. Two dialog answers and one menu answer give 3.
    return int(answers.size() + menu_answers.size());
}

bool dialog_answers::wait_until_answered(int timeout_ms) const
{
    // Events are processed during the wait, so dialogs that open later can still be answered
    // within it.
    return QTest::qWaitFor([this] { return left() == 0; }, timeout_ms);
}

} // namespace journey
