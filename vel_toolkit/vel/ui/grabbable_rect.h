#pragma once

#include <QPoint>
#include <QRect>
#include <QRectF>

class QMouseEvent;

namespace vel {

class widget_image_area;

// A rectangle on the image that the user moves and resizes with the mouse. It does not draw
// itself; the owner draws it and calls the handlers from its mouse hooks. image_rect is the
// loaded image's rectangle, (0, 0) to (width - 1, height - 1).
struct grabbable_rect
{
    // true: rect and last_valid are fractions of the image's width and height; false: pixels.
    bool relative = false;
    QRectF last_valid;
    QRectF rect;
    bool hover_right = false;
    bool hover_left = false;
    bool hover_top = false;
    bool hover_bottom = false;
    bool hover_inside = false;
    bool drag_right = false;
    bool drag_left = false;
    bool drag_top = false;
    bool drag_bottom = false;
    bool drag_move = false;
    // The rectangle's top-left pixel minus the mouse point at the last press.
    QPoint grab_offset{0, 0};

    void handle_press(widget_image_area* area, QMouseEvent* event, const QRect& image_rect);
    // Only free proportions (aspect 0) are supported; other values are treated alike.
    void handle_move(widget_image_area* area, QMouseEvent* event, const QRect& image_rect, float aspect);
    void handle_release(QMouseEvent* event);
    void _check_hovering(widget_image_area* area, QPoint mouse, QRect pixels);

    // The rectangle in whole image pixels.
    QRect pixel_rect(const QRect& image_rect) const;

private:
    static QPoint mouse_in_image(widget_image_area* area, const QMouseEvent* event);
    bool any_edge_dragged() const;
    QRect dragged(const QRect& pixels, QPoint m, const QRect& image_rect) const;
    QRect moved(const QRect& pixels, QPoint m, const QRect& image_rect) const;
    void accept_candidate(const QRect& pixels, const QRect& image_rect);
};

} // namespace vel
