#pragma once

#include <QList>
#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QAction;
class QDialog;
class QLineEdit;
class QMenu;
class QMimeData;
class widget_thumbnail;

namespace vel {
class native_button_combobox;
}

// What a journey does with the program: it finds widgets as a user does (by what they show), acts
// on them with the mouse and the keyboard, drops data on them as a drag delivers it, and answers
// dialogs and menus through the toolkit's one modal hook.
namespace journey {

// Every widget of that type under the root that is on screen now.
template <class W = QWidget> QList<W*> visible(QWidget* root)
{
    QList<W*> out;
    if (!root)
        return out;
    for (W* widget : root->findChildren<W*>())
        if (widget->isVisible())
            out.append(widget);
    return out;
}

// The visible button showing that text (mnemonic marks ignored), or whose tool tip is that text.
QAbstractButton* button(QWidget* root, const QString& text);
// The texts of the visible labels, their markup removed.
QStringList label_texts(QWidget* root);
// The first visible label text that starts with the prefix; empty when none does.
QString label_starting_with(QWidget* root, const QString& prefix);

void click(QWidget* widget, Qt::KeyboardModifiers modifiers = {}, QPoint at = {});
void double_click(QWidget* widget);
// A right click, as the mouse gives it: the press and the context menu event at that place.
void right_click(QWidget* widget, QPoint at = {});
// Focuses the widget and types the text key by key.
void type_text(QWidget* widget, const QString& text);
// Opens the combo box's popup with a click and clicks the entry showing the text.
bool choose(vel::native_button_combobox* combo, const QString& text);
// The visible combo box under the root that offers an entry of that text.
vel::native_button_combobox* combo_offering(QWidget* root, const QString& text);
// The drag-enter, drag-move and drop events a drag from outside delivers at that place (the
// target's centre by default). The data is the caller's until the call returns. True when the
// drop was accepted.
bool drop(QWidget* target, const QMimeData& data, QPoint at = {}, Qt::DropAction action = Qt::CopyAction);

// The visible line edit showing that placeholder text.
QLineEdit* line_edit_with_placeholder(QWidget* root, const QString& placeholder);
// The tiles of a thumbnail row, left to right.
QList<widget_thumbnail*> tiles(QWidget* row);

// Answers the modal dialogs and menus of a journey in turn and keeps what each showed. A dialog or
// menu without an answer left is closed without a choice and counted as unexpected.
class dialog_answers
{
public:
    using answer = std::function<void(QDialog*)>;
    struct shown
    {
        QString kind; // the class name
        QString title;
        QString text;
    };

    dialog_answers();
    ~dialog_answers();
    dialog_answers(const dialog_answers&) = delete;
    dialog_answers& operator=(const dialog_answers&) = delete;

    dialog_answers& then(answer next);
    // A message box answered with the button of that text (or standard button).
    dialog_answers& then_press(const QString& button_text);
    // The folder dialog answered with that folder, a file dialog with that file.
    dialog_answers& then_choose_file(const QString& path);
    // The dialog's first line edit gets the text, then its button of that text is pressed.
    dialog_answers& then_type(const QString& text, const QString& button_text);
    // A menu answered with the action of that text.
    dialog_answers& then_menu(const QString& action_text);

    // Waits until every answer has been used; false when some are left after the time.
    bool wait_until_answered(int timeout_ms = 30000) const;
    int left() const;

    QList<shown> seen;
    QStringList unexpected;

private:
    QList<answer> answers;
    QList<std::function<QAction*(QMenu*)>> menu_answers;
};

// Presses the button of that text in a dialog (QMessageBox or any other).
bool press_in(QDialog* dialog, const QString& button_text);

} // namespace journey
