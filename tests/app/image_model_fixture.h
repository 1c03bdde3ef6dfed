#pragma once

#include "ai_model_info.h"

#include <QString>

namespace bl::test {

// An image model that can create and edit, with ratios 1:1, 16:9 and 4:3.
vel::api_proxy::ai_model_info image_model(const QString& display_name, int reference_limit = 3);

} // namespace bl::test
