/*
 * Runs a sequence of tip widgets, of which set_step shows one at a time. The widgets' buttons lead
 * back into set_step, so clicks and outside calls take the same path: hide the old step, show the
 * new one, record it, then notify. Since the window owns the widgets, a step may vanish during the
 * tour, and each use checks its pointer first.
 */
#include "vel/ui/guided_tour.h"

#include "vel/ui/guided_tour_button.h"
#include "vel/ui/guided_tour_picture.h"
#include "vel/ui/guided_tour_widget.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

namespace {

void update_positions(const QList<QPointer<guided_tour_widget>>& steps)
{
    for (const QPointer<guided_tour_widget>& step : steps) {
        if (step)
            step->update_position();
    }
}

} // namespace

guided_tour::guided_tour(QWidget* window_) : window(window_) {}

// The buttons' connections live as long as the window; they must not reach a destroyed tour.
guided_tour::~guided_tour()
{
    for (const QMetaObject::Connection& connection : connections)
        QObject::disconnect(connection);
}

guided_tour_widget* guided_tour::add(QWidget* anchor, QPointF anchor_point, QPointF own_point, const QString& text,
                                     bool right_aligned, bool mirrored, int text_x_offset, int text_y_offset,
                                     QPoint arrow_start, QPoint arrow_tip, QPoint second_arrow_start,
                                     QPoint second_arrow_tip)
{
    const guided_tour_picture picture(text, right_aligned, mirrored, QPoint(text_x_offset, text_y_offset),
                                      {arrow_start, arrow_tip}, {second_arrow_start, second_arrow_tip});
    guided_tour_widget* widget = add(anchor, anchor_point, own_point, picture.render(), right_aligned);
    // The tip is known only after the picture has laid out its text, and as a fraction it holds at
    // whatever size the picture is shown.
    widget->set_arrow_tip(picture.first_tip_fraction());
    return widget;
}

guided_tour_widget* guided_tour::add(QWidget* anchor, QPointF anchor_point, QPointF own_point,
                                     const QImage& picture, bool right_aligned)
{
    auto* widget = new guided_tour_widget(window, anchor, anchor_point, own_point, 0.5f, picture, right_aligned);
    steps.append(widget);
    widget->hide();
    // The lambda reads current when clicked, not when connected, so steps can be added in any
    // number beforehand.
    connections.append(QObject::connect(widget->previous_button(), &QPushButton::clicked, window,
                                        [this] { set_step(current - 1); }));
    connections.append(QObject::connect(widget->next_button(), &QPushButton::clicked, window,
                                        [this] { set_step(current + 1); }));
    connections.append(QObject::connect(widget->close_button(), &QPushButton::clicked, window, [this] {
        // step_changed_callback therefore hears -1 before close_callback runs.
        set_step(-1);
        if (close_callback)
            close_callback();
    }));
    return widget;
}

void guided_tour::set_step(int n)
{
    const int count = step_count();
    if (current >= 0 && current < count && steps[current])
        steps[current]->hide();

    int next = -1;
    // With 3 steps, going on from step 2 asks for 3 and ends the tour with -1. A step whose widget
    // is gone still becomes current, with nothing shown.
    if (n >= 0 && n < count) {
        next = n;
        if (guided_tour_widget* widget = steps[n])
            show_step(*widget, n);
    }
    current = next;
    if (step_changed_callback)
        step_changed_callback(current);

    // Sizes settle once the shown widget has been laid out.
    QTimer::singleShot(1, Qt::PreciseTimer, window, [list = steps] { update_positions(list); });
}

void guided_tour::show_step(guided_tour_widget& widget, int n)
{
    // Runs before the widget appears and while current still holds the previous step.
    widget.call_start_callback();
    widget.show();
    widget.previous_button()->setVisible(n > 0);
    widget.next_button()->setVisible(n < step_count() - 1);
}

void guided_tour::update_widgets()
{
    update_positions(steps);
}
