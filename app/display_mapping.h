#pragma once

#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <optional>

// Geometry of one display or output computation, apart from the widgets that
// supply the scene points and sizes.
namespace display_mapping {

// Source pixels that may be sampled: the scene rectangle p0..p1 aligned outward
// to whole pixels, within the image (whose last row and column are included).
QRect visible_area(QPointF p0, QPointF p1, QSize input);

// The part of a display image of size display to recompute for a viewport
// region: the region's corners scaled by the device pixel ratio and rounded;
// an invalid region means all of it; nothing when the region misses the image.
std::optional<QRect> display_region(const QRect& region, double device_pixel_ratio, QSize display);

// The source rectangle of an output image of an image of size image: all of it
// without the selection switch, else the given area (clipped) when valid, else
// the normalised selection rectangle in whole pixels.
QRect output_area(bool selection_on, const QRect& area, QSize image, const QRectF& selection);

} // namespace display_mapping
