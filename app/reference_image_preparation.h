#pragma once

#include "ai/ai_model_info.h"
#include "reference_images_result.h"

#include <QSize>

#include <utility>

// Checks and prepares the reference pictures of one request, after the window
// has chosen them from its slots.
namespace reference_image_preparation {

// Checks the main image (when main_size has both sides of at least 1), then
// each picture in order: crop, checks, fitting to the model, the "Image K"
// label and, with a main image, padding to the main image's aspect ratio;
// without one, padding to aspect only when create_expand_aspect_ratio is set.
// The first failed check ends it with ok false and no entries.
vel::reference_images_result getReferenceImages(const vel::api_proxy::ai_model_info& model, bool labels,
                                                QSize main_size, QList<vel::reference_image_entry> chosen,
                                                bool create_expand_aspect_ratio, std::pair<int, int> aspect);

} // namespace reference_image_preparation
