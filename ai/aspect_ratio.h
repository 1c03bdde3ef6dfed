#pragma once

#include <QList>

namespace vel::api_proxy {

// An entry of a model's ratio table, width part first; not a pixel size.
struct aspect_ratio {
    int w = 0;
    int h = 0;

    friend bool operator==(const aspect_ratio&, const aspect_ratio&) = default;
};

using aspect_ratio_table = QList<aspect_ratio>;

} // namespace vel::api_proxy
