/*
 * Accepts the ShortcutOverride for Return and Enter, so that Qt sends them on as key presses
 * instead of triggering a shortcut. Both button pointers are set from outside, and nothing is
 * placed until both exist.
 */
#include "search_line_edit.h"

#include <QKeyEvent>
#include <QToolButton>

search_line_edit::search_line_edit(QWidget* parent) : QLineEdit(parent) {}

bool search_line_edit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void search_line_edit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    if (!send_button || !clear_button)
        return;
    const QRect send = send_button->geometry();
    clear_button->resize(send.size());
    // With the send button at 100 and 24 wide, this gives 79, an overlap of 3 pixels.
    clear_button->move(send.left() - send.width() + 3, send.top());
}
