#pragma once

#include "vel/image/image_unified_freeimage.h"

#include <QRect>
#include <QRectF>
#include <QSize>

// The picture operations of an AI request and its result. They work on 32-bit
// images and touch nothing of the window.
namespace picture_operations {

using image = vel::image_unified<vel::image_freeimage>;

// A plain copy when the image has the size already, else a bilinear scaling.
image resized_to(const image& picture, QSize size);

// The normalised rectangle cut out in whole pixels (as QRectF::toRect rounds);
// outside the picture opaque black. The full rectangle gives a copy.
image crop_normalised(const image& picture, const QRectF& rect);

// Draws "Image <number>" at half strength, white with a dark halo, into the
// upper-left corner; nothing when the label does not fit.
void add_reference_text(image& picture, int number, int point_size);

// The picture centred on a canvas of at least width x height tiled with dark
// grey noise; the result carries no tags.
image expand_centered_image(const image& picture, int width, int height);

// The largest centred cut-out of aspect_w : aspect_h; a copy when the ratio
// matches already or a term is not above 0.
image center_crop_to_aspect_ratio(const image& picture, int aspect_w, int aspect_h);

// A True Size edit's result: cut to the selection's ratio and scaled to its
// size, both sides truncated to whole pixels.
image true_size_result(const image& decoded, const QRectF& selection);

} // namespace picture_operations
