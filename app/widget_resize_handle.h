#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

// The drag strip under the header: dragging it sets its parent's height between 95 and 310 px and
// the companion's to match; the new height is announced when the drag ends.
class widget_resize_handle : public QWidget
{
    Q_OBJECT
public:
    widget_resize_handle(QWidget* parent, QWidget* companion);
    ~widget_resize_handle() override;

    static constexpr int minimum_height = 95;
    static constexpr int maximum_height = 310;

    // While set (during the guided tour) the strip neither drags nor shows its cursor.
    bool locked = false;
    bool dragging = false;
    bool cursor_overridden = false;
    QPoint press_position;
    int start_height = 0;
    QPointer<QWidget> companion;

signals:
    void heightChanged(int height);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void restore_cursor();
};
