/*
 * Passes move and resize events to optional callbacks after the base class has handled them; the
 * event pointer is valid only during the call.
 */
#include "widget_with_events.h"

namespace vel {

widget_with_events::widget_with_events(QWidget* parent) : QWidget(parent) {}

widget_with_events::~widget_with_events()
{
    on_move = nullptr;
    on_resize = nullptr;
}

void widget_with_events::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (on_move)
        on_move(event);
}

void widget_with_events::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (on_resize)
        on_resize(event);
}

} // namespace vel
