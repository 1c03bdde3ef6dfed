#pragma once

#include <QLineEdit>
#include <QPointer>

class QToolButton;

// The search box's field: keeps Return and Enter from window shortcuts and places its clear
// button just left of the send button.
class search_line_edit : public QLineEdit
{
    Q_OBJECT
public:
    explicit search_line_edit(QWidget* parent = nullptr);

    QPointer<QToolButton> send_button;
    QPointer<QToolButton> clear_button;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};
