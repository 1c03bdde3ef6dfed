#pragma once

#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>

#include <functional>

class QImage;
class QString;
class QWidget;
class guided_tour_widget;

// A step-by-step tour of tip pictures over a window. Step widgets are children of the window;
// the tour holds only guarded pointers to them.
class guided_tour
{
public:
    explicit guided_tour(QWidget* window);
    ~guided_tour();
    guided_tour(const guided_tour&) = delete;
    guided_tour& operator=(const guided_tour&) = delete;

    // A text step; the second arrow counts only when both of its points differ from (0, 0).
    guided_tour_widget* add(QWidget* anchor, QPointF anchor_point, QPointF own_point, const QString& text,
                            bool right_aligned, bool mirrored, int text_x_offset, int text_y_offset,
                            QPoint arrow_start, QPoint arrow_tip, QPoint second_arrow_start,
                            QPoint second_arrow_tip);
    guided_tour_widget* add(QWidget* anchor, QPointF anchor_point, QPointF own_point, const QImage& picture,
                            bool right_aligned);

    // Shows step n and hides the current one; outside 0 .. count - 1 the tour ends (-1).
    void set_step(int n);
    void update_widgets();

    int current_step() const { return current; }
    int step_count() const { return int(steps.size()); }

    std::function<void(int)> step_changed_callback;
    std::function<void()> close_callback;

private:
    void show_step(guided_tour_widget& widget, int n);

    QList<QPointer<guided_tour_widget>> steps;
    int current = -1;
    QWidget* window;
    QList<QMetaObject::Connection> connections;
};
