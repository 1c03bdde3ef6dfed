/*
 * Turns mouse events on an image into moves and resizes of one rectangle. A press picks the edge,
 * corner or body under the mouse and stores it in the drag flags; later moves follow those flags,
 * not the hover flags, so a fast mouse cannot slip onto another edge. Each move converts rect to
 * whole pixels, builds a candidate there and passes it to accept_candidate, which writes rect and
 * last_valid back in the owner's unit. Release ends the drag, and without a press before it a move
 * only updates the hover flags and the cursor.
 */
#include "vel/ui/grabbable_rect.h"

#include "vel/ui/graphics_view.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

int round_half_away(double v)
{
    return int(std::round(v));
}

// std::clamp is undefined when lo exceeds hi, and that happens here: for a one-pixel-wide
// rectangle at the image's left border, an edge drag asks for lo 0 and hi R - 1 = -1.
int clamp_low_first(int v, int lo, int hi)
{
    return v < lo ? lo : std::min(v, hi);
}

bool inside(QPoint m, int x1, int x2, int y1, int y2)
{
    return m.x() >= x1 && m.x() <= x2 && m.y() >= y1 && m.y() <= y2;
}

Qt::CursorShape cursor_for(const grabbable_rect& r)
{
    // Two flags set together mean a corner, so corners must be tested before single sides. The
    // inside test comes last because hover_inside is also set on the inner half of the handles.
    if ((r.hover_bottom && r.hover_left) || (r.hover_top && r.hover_right))
        return Qt::SizeBDiagCursor;
    if ((r.hover_bottom && r.hover_right) || (r.hover_top && r.hover_left))
        return Qt::SizeFDiagCursor;
    if (r.hover_bottom || r.hover_top)
        return Qt::SizeVerCursor;
    if (r.hover_left || r.hover_right)
        return Qt::SizeHorCursor;
    if (r.hover_inside)
        return Qt::SizeAllCursor;
    return Qt::OpenHandCursor;
}

} // namespace

QRect grabbable_rect::pixel_rect(const QRect& image_rect) const
{
    QRectF r = rect;
    if (relative) {
        const double w = image_rect.width();
        const double h = image_rect.height();
        r = QRectF(r.x() * w, r.y() * h, r.width() * w, r.height() * h);
    }
    const int left = round_half_away(r.x());
    const int top = round_half_away(r.y());
    // The size takes in half of what rounding the position shifted: x 10.5 and width 5.5 give left
    // 11 and width round(5.5 - 0.25) = 5, where the width alone would round to 6.
    const int width = round_half_away(r.width() + (r.x() - left) / 2);
    const int height = round_half_away(r.height() + (r.y() - top) / 2);
    return QRect(left, top, width, height);
}

QPoint grabbable_rect::mouse_in_image(widget_image_area* area, const QMouseEvent* event)
{
    // Scene units count as image pixels here. The point is not limited to the image, so callers
    // have to clamp it.
    return nearest_pixel(area->view->view->mapToScene(nearest_pixel(event->position())));
}

void grabbable_rect::_check_hovering(widget_image_area* area, QPoint m, QRect pixels)
{
    hover_left = hover_right = hover_top = hover_bottom = hover_inside = false;
    // Handles are 10 screen pixels wide at any zoom.
    const float e = 10.0f / area->view->get_zoom_level();
    const float h = e / 2;
    const int L = pixels.left(), T = pixels.top(), R = pixels.right(), B = pixels.bottom();
    const float W = float(R - L + 1), H = float(B - T + 1);
    const int te = int(std::trunc(e));
    auto t = [](float v) { return int(std::trunc(v)); };

    // At zoom 1, with L = 0 and R = 99, the left band runs from -10 to 99 + trunc(5 - 100) = 4 and
    // the right one from 95 to 109. On a narrow rectangle the bands overlap; left then wins over
    // right, and top over bottom, so opposite sides are not both set.
    hover_left = inside(m, L - te, R + t(h - W), T - te, B + te);
    if (!hover_left)
        hover_right = inside(m, L + t(W - h), R + te, T - te, B + te);
    hover_top = inside(m, L - te, R + te, T - te, B + t(h - H));
    if (!hover_top)
        hover_bottom = inside(m, L - te, R + te, T + t(H - h), B + te);
    hover_inside = inside(m, L, R, T, B);
}

void grabbable_rect::handle_press(widget_image_area* area, QMouseEvent* event, const QRect& image_rect)
{
    const QRect pixels = pixel_rect(image_rect);
    const QPoint m = mouse_in_image(area, event);
    // Keeps the grabbed spot under the mouse during a move. A press exactly on the top-left pixel
    // would give (0, 0), which dragged() takes as no grab, but that pixel lies in the corner
    // handle and so starts a resize instead.
    grab_offset = QPoint(pixels.left() - m.x(), pixels.top() - m.y());
    _check_hovering(area, m, pixels);
    if (event->button() != Qt::LeftButton)
        return;
    drag_left = drag_right = drag_top = drag_bottom = drag_move = false;
    // Copies the hover state just computed, so _check_hovering has to run first. Moving is chosen
    // only when no edge was hit.
    drag_left = hover_left;
    drag_right = !drag_left && hover_right;
    drag_top = hover_top;
    drag_bottom = !drag_top && hover_bottom;
    drag_move = !any_edge_dragged() && hover_inside;
}

bool grabbable_rect::any_edge_dragged() const
{
    return drag_left || drag_right || drag_top || drag_bottom;
}

void grabbable_rect::handle_move(widget_image_area* area, QMouseEvent* event, const QRect& image_rect, float)
{
    const QRect pixels = pixel_rect(image_rect);
    const QPoint m = mouse_in_image(area, event);
    // Tests against the rectangle as it was before this event, and has to precede cursor_for,
    // which reads the flags.
    _check_hovering(area, m, pixels);
    area->setCursor(cursor_for(*this));
    if (!(event->buttons() & Qt::LeftButton))
        return;
    accept_candidate(dragged(pixels, m, image_rect), image_rect);
}

// Corners can shrink the rectangle to one pixel, edges only to two.
QRect grabbable_rect::dragged(const QRect& pixels, QPoint m, const QRect& image_rect) const
{
    // QRect's right and bottom are inclusive, so L == R is one pixel wide. A resized edge jumps to
    // the mouse pixel without grab_offset: a left edge at 10 grabbed from x = 7 goes to 7 on the
    // first move.
    int L = pixels.left(), T = pixels.top(), R = pixels.right(), B = pixels.bottom();
    const int ix1 = image_rect.left(), iy1 = image_rect.top(), ix2 = image_rect.right(), iy2 = image_rect.bottom();
    if (drag_left && drag_top) {
        L = clamp_low_first(m.x(), ix1, R);
        T = clamp_low_first(m.y(), iy1, B);
    } else if (drag_right && drag_top) {
        R = clamp_low_first(m.x(), L, ix2);
        T = clamp_low_first(m.y(), iy1, B);
    } else if (drag_left && drag_bottom) {
        L = clamp_low_first(m.x(), ix1, R);
        B = clamp_low_first(m.y(), T, iy2);
    } else if (drag_right && drag_bottom) {
        R = clamp_low_first(m.x(), L, ix2);
        B = clamp_low_first(m.y(), T, iy2);
    } else if (drag_left) {
        L = clamp_low_first(m.x(), ix1, R - 1);
    } else if (drag_right) {
        R = clamp_low_first(m.x(), L + 1, ix2);
    } else if (drag_top) {
        T = clamp_low_first(m.y(), iy1, B - 1);
    } else if (drag_bottom) {
        B = clamp_low_first(m.y(), T + 1, iy2);
    } else if (drag_move && !grab_offset.isNull()) {
        return moved(pixels, m, image_rect);
    }
    return QRect(QPoint(L, T), QPoint(R, B));
}

QRect grabbable_rect::moved(const QRect& pixels, QPoint m, const QRect& image_rect) const
{
    // Shifts a span back into lo..hi with its length kept: 10..19 wanted at 95 in 0..99 becomes
    // 95..104, then 90..99. A span longer than the image ends up below lo, and accept_candidate
    // then refuses it.
    auto place = [](int wanted, int extent, int lo, int hi) {
        int first = std::max(wanted, lo);
        int last = first + extent;
        if (last > hi) {
            first -= last - hi;
            last = hi;
        }
        return std::pair{first, last};
    };
    const auto [L, R] = place(m.x() + grab_offset.x(), pixels.right() - pixels.left(), image_rect.left(),
                              image_rect.right());
    const auto [T, B] = place(m.y() + grab_offset.y(), pixels.bottom() - pixels.top(), image_rect.top(),
                              image_rect.bottom());
    return QRect(QPoint(L, T), QPoint(R, B));
}

// Rebuilding from whole pixels snaps a relative rectangle to the image's pixel grid.
void grabbable_rect::accept_candidate(const QRect& pixels, const QRect& image_rect)
{
    QRectF candidate = QRectF(pixels.left(), pixels.top(), pixels.right() - pixels.left() + 1,
                              pixels.bottom() - pixels.top() + 1)
                           .normalized();
    // A candidate outside the image is replaced by last_valid, which is already in the owner's
    // unit and so skips the division. A null image contains nothing, so it does not reach the
    // division either.
    if (image_rect.contains(candidate.toRect())) {
        if (relative) {
            const double w = image_rect.width();
            const double h = image_rect.height();
            candidate = QRectF(candidate.x() / w, candidate.y() / h, candidate.width() / w, candidate.height() / h);
        }
    } else {
        candidate = last_valid;
    }
    last_valid = candidate;
    // Cuts a pixel rectangle to the image. An accepted relative one passes unchanged, since its
    // fractions up to 1 fit inside an image at least one pixel wide and high.
    rect = candidate & QRectF(image_rect.x(), image_rect.y(), image_rect.width(), image_rect.height());
}

void grabbable_rect::handle_release(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    grab_offset = QPoint(0, 0);
    drag_left = drag_right = drag_top = drag_bottom = drag_move = false;
}

} // namespace vel
