#pragma once

#include "pixel_argb_float.h"

#include <QColor>
#include <QImage>

namespace vel {

// The tint multiply: every channel times the colour's channel / 255, or times
// the matching factor; results above 255 are stored as 255. The result is
// Format_ARGB32.
QImage operator*(QImage image, const QColor& c);
QImage operator*(QImage image, const pixel_argb_float& f);

} // namespace vel
