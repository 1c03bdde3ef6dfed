/*
 * Hooks into vel::message_box so that a test can run through modal boxes without a user. The hook
 * records a box before it clicks the scripted button, so the record outlives the box.
 */
#include "scripted_boxes.h"

#include "vel/ui/message_box.h"

#include <QAbstractButton>
#include <QDialog>

scripted_boxes::scripted_boxes(QList<QMessageBox::StandardButton> scripted) : answers(std::move(scripted))
{
    // The lambda captures this, so the hook must not outlive the object; a second instance would
    // replace the first one's hook.
    vel::message_box::scripted_answer = [this](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box) {
            if (other_dialog)
                other_dialog(dialog);
            return;
        }
        shown entry{box->windowTitle(), box->text(), {}};
        for (QAbstractButton* button : box->buttons())
            entry.buttons << button->text();
        boxes << entry;
        const QMessageBox::StandardButton answer = answers.isEmpty() ? QMessageBox::NoButton : answers.takeFirst();
        if (QAbstractButton* button = answer == QMessageBox::NoButton ? nullptr : box->button(answer))
            button->click();
    };
}

scripted_boxes::~scripted_boxes()
{
    vel::message_box::scripted_answer = nullptr;
}
