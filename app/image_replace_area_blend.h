#pragma once

#include "ai/ai_model_info.h"
#include "vel/image/image_unified_freeimage.h"

#include <QPoint>
#include <QRect>
#include <QRectF>

// Blends source into target with its top-left corner at position (clamped to
// 0), inside rect (target pixels), fading in over 6 pixels from every edge of
// rect that is not at the target's border. Both images must be 32-bit.
void image_replace_area_blend(vel::image_unified<vel::image_freeimage>& target,
                              const vel::image_unified<vel::image_freeimage>& source, QPoint position,
                              const QRect& rect);

// The area a Replace request asks the model for: the selection (input pixels)
// grown by 25 on every side, then one side grown about its centre to the
// model's closest edit ratio.
QRectF replace_request_area(const QRectF& selection, const vel::api_proxy::ai_model_info& model);
