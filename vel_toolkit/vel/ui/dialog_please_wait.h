#pragma once

#include <QDialog>

// A small box without close button that tells the user to wait; shown at once, destroyed by its owner.
class dialog_please_wait : public QDialog
{
    Q_OBJECT

public:
    dialog_please_wait(QWidget* parent, const QString& title, const QString& message);
    ~dialog_please_wait() override;
};
