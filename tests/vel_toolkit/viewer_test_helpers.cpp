/*
 * Builds a visible viewer at zoom 1 for the tests and sends wheel, mouse and key input straight to
 * its view. Positions are in viewport coordinates, and the global position each event also needs
 * is derived from them.
 */
#include "viewer_test_helpers.h"

#include "vel/ui/graphics_view.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

namespace bl::test {

// The picture is declared before the widget, so it is built first and destroyed last; the widget
// can refer to it all its life.
shown_viewer::shown_viewer(QSize widget_size, QSize image_size, QColor fill)
    : picture(image_size, QImage::Format_ARGB32), widget(std::make_unique<vel::view_widget>())
{
    picture.fill(fill);
    widget->resize(widget_size);
    widget->show();
    // No fit is requested, so the scene rect is set by hand below.
    widget->set_image(&picture, false);
    widget->view->setSceneRect(QRectF(QPointF(0, 0), QSizeF(image_size)));
    QApplication::processEvents();
}

shown_viewer::~shown_viewer() = default;

void send_wheel(vel::view_widget& widget, QPointF pos, int angle_delta_y)
{
    QWidget* target = widget.view->viewport();
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, angle_delta_y), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void send_mouse(vel::view_widget& widget, QEvent::Type type, QPointF pos, Qt::MouseButton button,
                Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    QWidget* target = widget.view->viewport();
    QMouseEvent event(type, pos, target->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

void set_spacebar(vel::view_widget& widget, bool held)
{
    if (held)
        QTest::keyPress(widget.view, Qt::Key_Space);
    else
        QTest::keyRelease(widget.view, Qt::Key_Space);
}

QPointF viewport_centre_in_scene(const vel::view_widget& widget)
{
    // QRect::center() gives whole pixels: a width of 400 yields x = 199.
    const QRect area = widget.view->viewport()->rect();
    return widget.view->mapToScene(area.center());
}

} // namespace bl::test
