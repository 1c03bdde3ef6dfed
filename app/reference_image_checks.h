#pragma once

#include "ai/ai_model_info.h"

#include <QString>

// The size checks of an AI request's images against the model's input limits.
// Each answers an empty text when the image passes, else the message to show.
namespace reference_image_checks {

// Minimum width and height of the model (16 where it names none).
QString check_minimum_size(const vel::api_proxy::ai_model_info& model, int width, int height,
                           const QString& name);

// Minimum and maximum aspect ratio of the model, where it names one above 0.
QString check_aspect_ratio_limits(const vel::api_proxy::ai_model_info& model, int width, int height,
                                  const QString& name);

} // namespace reference_image_checks
