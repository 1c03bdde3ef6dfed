#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;

// Answers the modal boxes of a test in turn and keeps what each one showed. An answer of NoButton
// (or none left) closes the box without a button; dialogs that are no message box go to other_dialog.
class scripted_boxes
{
public:
    struct shown
    {
        QString title;
        QString text;
        QStringList buttons;
    };

    explicit scripted_boxes(QList<QMessageBox::StandardButton> answers = {});
    ~scripted_boxes();
    scripted_boxes(const scripted_boxes&) = delete;
    scripted_boxes& operator=(const scripted_boxes&) = delete;

    QList<shown> boxes;
    QList<QMessageBox::StandardButton> answers;
    std::function<void(QDialog*)> other_dialog;
};
