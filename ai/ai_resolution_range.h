#pragma once

#include <QString>

namespace vel::api_proxy {

// Pixel counts (width times height) a model works with; upper may be +infinity.
struct ai_resolution_range {
    float lower = 0;
    float upper = 0;
    float nominal = 0;
    QString indicator_value;
};

} // namespace vel::api_proxy
