/*
 * Turns scene points, viewport regions and normalised selections into whole-pixel rectangles by
 * clipping to the image, with no state kept between calls. QRect corners are inclusive here, so
 * the last column is width - 1. An invalid rectangle is read as "no restriction given", not as an
 * empty area.
 */
#include "display_mapping.h"

#include <cmath>

namespace display_mapping {

namespace {

bool is_valid(const QRect& r)
{
    // Equal corners pass, being one pixel; a default QRect fails, as its right is -1.
    return r.right() >= r.left() && r.bottom() >= r.top();
}

} // namespace

QRect visible_area(QPointF p0, QPointF p1, QSize input)
{
    const QRect aligned = QRectF(p0, QSizeF(p1.x() - p0.x(), p1.y() - p0.y())).toAlignedRect();
    return aligned.intersected(QRect(QPoint(0, 0), QPoint(input.width() - 1, input.height() - 1)));
}

std::optional<QRect> display_region(const QRect& region, double device_pixel_ratio, QSize display)
{
    const QRect whole(QPoint(0, 0), display);
    if (!is_valid(region))
        return whole;
    const float d = float(device_pixel_ratio);
    const QRect scaled(
        QPoint(int(std::lroundf(float(region.left()) * d)), int(std::lroundf(float(region.top()) * d))),
        QPoint(int(std::lroundf(float(region.right()) * d)), int(std::lroundf(float(region.bottom()) * d))));
    const QRect hit = scaled.intersected(whole);
    if (hit.isEmpty())
        return std::nullopt;
    return hit;
}

QRect output_area(bool selection_on, const QRect& area, QSize image, const QRectF& selection)
{
    const int w = image.width();
    const int h = image.height();
    const QRect whole(QPoint(0, 0), QPoint(w - 1, h - 1));
    if (!selection_on)
        return whole;
    // A valid area wholly outside the image gives an empty result; it does not fall through to the
    // selection.
    if (is_valid(area))
        return area.intersected(whole);
    const int left = int(selection.x() * w);
    const int top = int(selection.y() * h);
    // The -1 makes the corner inclusive: x 0.25 and width 0.5 of 200 pixels give columns 50 to
    // 149.
    return QRect(QPoint(left, top),
                 QPoint(left + int(w * selection.width()) - 1, top + int(h * selection.height()) - 1));
}

} // namespace display_mapping
