/*
 * Routes mouse, wheel, key and paint events of the image view to built-in zooming and to the
 * owner's hooks. While a scene item holds the mouse, events go to Qt alone; otherwise a move
 * either pans, when the space bar is down, or goes to on_mouse_move. Panning computes the distance
 * but leaves the actual move to on_pan. Zooming scales first, then recentres, then clamps the
 * result. The horizontal scale m11 serves as the zoom level throughout, so the code counts on an
 * unrotated, evenly scaled transform.
 */
#include "vel/ui/graphics_view.h"

#include "vel/ui/graphics_view_navigation.h"
#include "vel/ui/input_dialog.h"

#include <QCursor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

// Q_INIT_RESOURCE does not work inside a namespace, hence this function at global scope. The call
// makes sure the resources are registered even when they are linked in from a static library.
static void init_graphics_view_resources()
{
    Q_INIT_RESOURCE(graphics_view_resources);
}

namespace vel {

namespace {

constexpr double min_zoom = 0.01;
constexpr double max_zoom = 10.0;

} // namespace

QImage checkerboard_texture()
{
    init_graphics_view_resources();
    return QImage(QStringLiteral(":/gui/graphics_view/background.png"));
}

QBrush background_brush(int mode, const QImage& texture)
{
    if (mode == 1)
        return QBrush(Qt::white);
    if (mode == 2)
        return QBrush(Qt::black);
    return QBrush(texture);
}

QPoint nearest_pixel(const QPointF& position)
{
    return QPoint(int(std::round(position.x())), int(std::round(position.y())));
}

// One usual notch of 120 gives 1.2, and -120 gives 0.8. Extreme deltas fall back to a single
// notch: -1200 would give -1, which would mirror the view, and becomes 0.8 instead.
float wheel_zoom_factor(int angle_delta_y)
{
    float f = float(double(angle_delta_y) / 600.0 + 1.0);
    if (f > 10.0f)
        f = 1.2f;
    else if (f < 0.1f)
        f = 0.8f;
    return f;
}

QRectF image_rect_of(const graphics_view* view)
{
    if (view->image_rect_provider)
        return view->image_rect_provider();
    return view->scene() ? view->scene()->itemsBoundingRect() : QRectF();
}

graphics_view::graphics_view(QGraphicsScene* scene, bool wheel_zoom)
    : QGraphicsView(scene), wheel_zoom(wheel_zoom),
      background_texture(checkerboard_texture())
{
    setFocusPolicy(Qt::WheelFocus);
    setAttribute(Qt::WA_MouseTracking);
    // Without tracking on the viewport, moves with no button down would not arrive, and both
    // hovering and space-bar panning need them.
    viewport()->setMouseTracking(true);
}

graphics_view::~graphics_view() = default;

void graphics_view::setTransform(const QTransform& matrix, bool combine)
{
    const double before = transform().m11();
    QGraphicsView::setTransform(matrix, combine);
    const double after = transform().m11();
    if (after != before)
        emit zoom_level_changed(after);
}

// Where the key state can be queried, each call overwrites the flag with the live state, so a
// release that went to another window is noticed. Elsewhere the key handlers maintain it through
// the returned reference.
bool& graphics_view::spacebar_pressed()
{
    static bool held = false;
    if (get_key_state_supported())
        held = get_key_state(Qt::Key_Space);
    return held;
}

bool graphics_view::scene_has_grabber() const
{
    return scene() && scene()->mouseGrabberItem();
}

QPoint graphics_view::cursor_in_widget() const
{
    return mapFromGlobal(QCursor::pos());
}

void graphics_view::mousePressEvent(QMouseEvent* event)
{
    // Tested before Qt handles the press, so a press that makes an item grab the mouse still
    // reaches the hooks, while the moves that follow go to the item.
    if (scene_has_grabber()) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPoint cursor = cursor_in_widget();
    // The third entry is a filler that the next move shifts out.
    mouse_trail = {cursor, cursor, QPoint(0, 0)};
    last_mouse_x = std::int32_t(event->position().x());
    last_mouse_y = std::int32_t(event->position().y());
    if (event->button() == Qt::RightButton && on_right_button)
        on_right_button(true);
    QGraphicsView::mousePressEvent(event);
    if (on_mouse_press)
        on_mouse_press(event);
    press_position = nearest_pixel(event->position());
}

void graphics_view::mouseMoveEvent(QMouseEvent* event)
{
    if (scene_has_grabber()) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    mouse_trail = {cursor_in_widget(), mouse_trail[0], mouse_trail[1]};
    // Panning returns before the update at the end of this function, because pan_to keeps its own
    // remainder in last_mouse_x/y.
    if (spacebar_pressed()) {
        pan_to(event);
        return;
    }
    bool accept = true;
    if (on_mouse_move)
        on_mouse_move(event, accept);
    // A hook that clears accept keeps the move from the scene; the last position is stored either
    // way, so a later pan starts from here.
    if (accept)
        QGraphicsView::mouseMoveEvent(event);
    last_mouse_x = std::int32_t(event->position().x());
    last_mouse_y = std::int32_t(event->position().y());
}

// Moves by whole scene units only; the part of the movement not yet consumed stays in
// last_mouse_x/y for the next event, so slow movements still add up.
void graphics_view::pan_to(const QMouseEvent* event)
{
    // Positive when the mouse goes left or up. At scale 2, going from 100 to 93 gives dx 7 and fx
    // 3.5, so qx is 3 and last_mouse_x becomes 100 - 2 * 3 = 94, leaving one pixel for the next
    // event.
    const int dx = int(std::trunc(double(last_mouse_x) - event->position().x()));
    const int dy = int(std::trunc(double(last_mouse_y) - event->position().y()));
    const float s = float(transform().m11());
    float fx = float(dx) / s;
    float fy = float(dy) / s;
    float k = 1.0f;
    if (event->modifiers() & Qt::ShiftModifier) {
        fx /= 10.0f;
        fy /= 10.0f;
        // Shift pans at a tenth of the speed, so each unit uses up ten times the mouse distance. k
        // puts that into the remainder; without it the slowed part would be counted again.
        k = 10.0f;
    }
    const int qx = int(std::trunc(fx));
    const int qy = int(std::trunc(fy));
    last_mouse_x = std::int32_t(std::trunc(float(last_mouse_x) - s * float(qx) * k));
    last_mouse_y = std::int32_t(std::trunc(float(last_mouse_y) - s * float(qy) * k));
    if (on_pan)
        on_pan(qx, qy);
    viewport()->update();
}

void graphics_view::mouseReleaseEvent(QMouseEvent* event)
{
    if (scene_has_grabber()) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    if (event->button() == Qt::RightButton && on_right_button)
        on_right_button(false);
    QGraphicsView::mouseReleaseEvent(event);
    if (on_mouse_release)
        on_mouse_release(event);
    const QPoint release = nearest_pixel(event->position());
    const QPoint moved = release - press_position;
    // A click allows a total travel of 9 pixels: 5 across and 4 down still counts, 5 and 5 does
    // not. It comes after on_mouse_release and for any button.
    if (on_click && std::abs(moved.x()) + std::abs(moved.y()) <= 9)
        on_click(event);
}

void graphics_view::wheelEvent(QWheelEvent* event)
{
    const float f = wheel_zoom_factor(event->angleDelta().y());
    const QRectF scene_rect = sceneRect();
    const bool has_extent = scene_rect.width() != 0.0 || scene_rect.height() != 0.0;
    if (has_extent && !spacebar_pressed() && wheel_zoom)
        zoom_about(event->position(), f);
    // Told of the wheel even when no zoom took place, and after the zoom when one did. The base
    // handler is not called, so the wheel does not scroll the view.
    if (on_wheel)
        on_wheel(f);
}

void graphics_view::zoom_about(const QPointF& pos, float factor)
{
    const double zoom_before = transform().m11();
    const QPointF s = mapToScene(nearest_pixel(pos));
    scale(factor, factor);
    // Finds where the point under the cursor went and centres on a spot off by the same amount.
    // With width 400, the cursor at 100 and the point now at 60, cx is 200 + 60 - 100 = 160;
    // bringing 160 to the middle moves the point back to 100.
    const QPoint v = mapFromScene(s);
    const int vertical_bar = verticalScrollBar()->isVisible() ? 5 : 0;
    const int horizontal_bar = horizontalScrollBar()->isVisible() ? 5 : 0;
    const int cx = int(std::trunc(width() / 2 + v.x() - pos.x() - vertical_bar));
    const int cy = int(std::trunc(height() / 2 + v.y() - pos.y() - horizontal_bar));
    centerOn(mapToScene(QPoint(cx, cy)));
    clamp_zoom(zoom_before);
}

// Keeps the zoom between 1 % and 1000 %. A notch that only pushes against a limit already
// reached changes nothing and announces nothing.
void graphics_view::clamp_zoom(double zoom_before)
{
    QTransform t = transform();
    const float m = float(t.m11());
    double limit = 0.0;
    // A mirrored transform goes back to identity, that is 100 %; limit stays 0 to mark this case.
    if (m < 0.0f)
        t.reset();
    else if (m < float(min_zoom))
        limit = min_zoom;
    else if (m > float(max_zoom))
        limit = max_zoom;
    else
        return;
    if (limit != 0.0)
        t.setMatrix(limit, t.m12(), t.m13(), t.m21(), limit, t.m23(), t.m31(), t.m32(), t.m33());
    // The base version is called on purpose. From 10 a notch gives 12, and our own setTransform
    // would announce the way back from 12 to 10, although compared with zoom_before nothing
    // changed.
    QGraphicsView::setTransform(t, false);
    if (transform().m11() != zoom_before)
        emit zoom_level_changed(transform().m11());
}

void graphics_view::keyPressEvent(QKeyEvent* event)
{
    // A held key sends repeated press and release pairs; without this test the flag would flicker
    // while the bar is down.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        spacebar_pressed() = true;
    QGraphicsView::keyPressEvent(event);
}

void graphics_view::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat())
        spacebar_pressed() = false;
    QGraphicsView::keyReleaseEvent(event);
}

void graphics_view::focusOutEvent(QFocusEvent* event)
{
    // The event is gone once delivery ends, so receivers need a direct connection.
    emit focus_out(event);
}

void graphics_view::leaveEvent(QEvent* event)
{
    QGraphicsView::leaveEvent(event);
    viewport()->update();
}

QRectF graphics_view::image_scene_rect() const
{
    return image_rect_of(this);
}

// Paints from back to front: on_paint_before, background, overlay, scene, on_paint_after. The
// inner scopes end each painter in time, because a widget accepts only one active painter and the
// base class opens its own. Without a scene not even the hooks run.
void graphics_view::paintEvent(QPaintEvent* event)
{
    if (!scene())
        return;
    {
        QPainter painter;
        if (!painter.begin(viewport()))
            return;
        painter.setRenderHint(QPainter::Antialiasing);
        if (on_paint_before)
            on_paint_before(painter);
        QRect area = rect();
        if (!fill_widget) {
            area = mapFromScene(image_scene_rect()).boundingRect();
            // The bounding rectangle counts both end pixels, so an image spanning 0 to 100
            // measures 101 and its background is drawn 99 wide.
            area.setSize(area.size() - QSize(2, 2));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(background_brush(background_mode, background_texture));
        painter.drawRect(area);
        if (overlay) {
            const bool copy_matches = overlay_premultiplied && overlay_premultiplied_of == overlay->cacheKey();
            painter.drawImage(QPoint(0, 0), copy_matches ? *overlay_premultiplied : *overlay);
        }
    }
    QGraphicsView::paintEvent(event);
    {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        if (on_paint_after)
            on_paint_after(painter);
    }
    // A repaint here may mean that the visible area changed, so the panel redraws its frame.
    if (navigation)
        navigation->viewport()->update();
}

} // namespace vel
