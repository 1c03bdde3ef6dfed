#pragma once

#include <QPointer>
#include <QWidget>

// The drag strip under the header: dragging it sets the header's height between 95 and 310 px;
// the new height is announced when the drag ends.
class widget_resize_handle : public QWidget
{
    Q_OBJECT
public:
    widget_resize_handle(QWidget* parent, QWidget* resized);
    ~widget_resize_handle() override;

    static constexpr int minimum_height = 95;
    static constexpr int maximum_height = 310;

    // While set (during the guided tour) the strip does not drag.
    bool locked = false;

signals:
    void heightChanged(int height);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;

private:
    QPointer<QWidget> resized;
    bool dragging = false;
    int press_y = 0;
    int press_height = 0;
};
