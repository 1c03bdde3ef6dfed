/*
 * Turns points on the image into mouse events on the viewport of the main view. Scene points go
 * through view_point to become viewport pixels, and the press, move and release helpers put the
 * global cursor there before they deliver the event. A mapped point holds only for the current
 * zoom and scroll position, so show_at has to run before the mapping, as draw_selection does for
 * each corner it drags.
 */
#include "view_input.h"

#include "app/main_window.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>

namespace bl::test {

QWidget* viewport_of(MainWindow& window)
{
    return window.image_view().area()->view->view->viewport();
}

QPoint view_point(MainWindow& window, QPointF scene)
{
    return window.image_view().area()->view->view->mapFromScene(scene);
}

void press_view(MainWindow& window, QPoint at, Qt::MouseButton button)
{
    QCursor::setPos(viewport_of(window)->mapToGlobal(at));
    QTest::mousePress(viewport_of(window), button, {}, at);
}

void release_view(MainWindow& window, QPoint at, Qt::MouseButton button)
{
    QCursor::setPos(viewport_of(window)->mapToGlobal(at));
    QTest::mouseRelease(viewport_of(window), button, {}, at);
}

void move_over_view(MainWindow& window, QPoint at, Qt::MouseButtons held)
{
    QCursor::setPos(viewport_of(window)->mapToGlobal(at));
    // Built by hand so that the held buttons travel with the move: no button causes it, but held
    // tells the view whether this is a drag or a hover. sendEvent returns only after the view has
    // handled it.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(viewport_of(window)->mapToGlobal(at)), Qt::NoButton,
                     held, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport_of(window), &move);
}

void close_quick_start(MainWindow& window)
{
    if (auto* button = window.close_quick_start_button(); button && button->isVisible())
        button->click();
    QCoreApplication::processEvents();
}

void show_at(MainWindow& window, float zoom, QPointF centre)
{
    // Input on a hidden view lands at a size no user sees, and late fits of it move the picture.
    if (!viewport_of(window)->isVisible())
        QTest::qFail("The view is hidden behind another page.", __FILE__, __LINE__);
    window.image_view().area()->view->set_zoom_level(zoom);
    // Centring comes after the zoom because the scroll position it sets fits the current scale
    // only.
    window.image_view().area()->view->view->centerOn(centre);
    QCoreApplication::processEvents();
}

void click_image(MainWindow& window, QPointF scene)
{
    const QPoint at = view_point(window, scene);
    move_over_view(window, at, Qt::NoButton);
    press_view(window, at);
    release_view(window, at);
}

void drag_over_image(MainWindow& window, QPointF from, QPointF to)
{
    const QPoint start = view_point(window, from);
    // Both ends are mapped before the first event, so a view that scrolls during the drag cannot
    // shift the end point.
    const QPoint end = view_point(window, to);
    move_over_view(window, start, Qt::NoButton);
    press_view(window, start);
    // In steps, as a hand moves: strokes join the trail's last points.
    for (int i = 1; i <= 8; ++i)
        move_over_view(window, start + (end - start) * i / 8, Qt::LeftButton);
    // The eighth step has already reached this point, as (end - start) * 8 / 8 is the whole
    // distance, so the release makes no jump.
    release_view(window, end);
}

void draw_selection(MainWindow& window, QRect pixels)
{
    window.header().selection_checkbox()->setChecked(true);
    const QSize size(window.image_view().area()->image.width(), window.image_view().area()->image.height());
    // Centres the view on the middle of the drag, so a drag from (0, 0) to (100, 60) is shown
    // around (50, 30). Both ends must fit in the viewport at zoom 1.
    const auto drag_corner = [&](QPointF from, QPointF to) {
        show_at(window, 1, (from + to) / 2);
        drag_over_image(window, from, to);
    };
    // The handles lie on the corner pixels of the rectangle.
    drag_corner(QPointF(0, 0), QPointF(pixels.topLeft()));
    // Read back after the first drag, so that the second one starts from where the corner lies
    // now.
    const QRect now = window.rect_crop().pixel_rect(QRect(0, 0, size.width() - 1, size.height() - 1));
    drag_corner(QPointF(now.bottomRight()), QPointF(pixels.bottomRight()));
}

} // namespace bl::test
