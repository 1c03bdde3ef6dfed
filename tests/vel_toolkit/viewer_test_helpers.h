#pragma once

#include "vel/ui/view_widget.h"

#include <QEvent>
#include <QImage>
#include <QPoint>
#include <QPointF>

#include <memory>

class QWidget;

namespace bl::test {

// A shown view widget of the given size whose item shows an opaque image of the given size.
struct shown_viewer
{
    shown_viewer(QSize widget_size, QSize image_size, QColor fill = Qt::darkCyan);
    ~shown_viewer();

    QImage picture;
    std::unique_ptr<vel::view_widget> widget;
};

// Events delivered to the view's viewport, where Qt delivers them.
void send_wheel(vel::view_widget& widget, QPointF pos, int angle_delta_y);
void send_mouse(vel::view_widget& widget, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void set_spacebar(vel::view_widget& widget, bool held);

// The scene point at the centre of the main view's viewport.
QPointF viewport_centre_in_scene(const vel::view_widget& widget);

} // namespace bl::test
