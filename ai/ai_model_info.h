#pragma once

#include "ai_model_type.h"
#include "ai_resolution_range.h"
#include "aspect_ratio.h"

#include <QSize>
#include <QString>

#include <optional>
#include <utility>

namespace vel::api_proxy {

// One model of the relay's catalogue: what it is, what it can do and the
// limits its requests must keep. The model id is the catalogue key.
struct ai_model_info {
    QString display_name;
    QString model_vendor_id;
    ai_model_type model_type = ai_model_type::image;
    bool can_generate = false;
    bool can_modify = false;
    int reference_image_limit = 0;
    int input_width_min = 0;
    int input_height_min = 0;
    // Width divided by height; empty when neither the model nor the defaults name one.
    std::optional<float> aspect_ratio_min;
    std::optional<float> aspect_ratio_max;
    ai_resolution_range resolution_range;
    aspect_ratio_table create_ratios;
    aspect_ratio_table edit_ratios;
    int edge_length_limit = 0;
    int pixel_count_limit = 0;

    // Size rules. Their arithmetic (float ratios, truncation, lroundf) is what
    // the generation flow relies on; areas are 64-bit.
    QSize constrain_to_edge_length(QSize size) const;
    QSize constrain_to_pixel_count(QSize size) const;
    QSize upscale_to_model(QSize size) const;
    std::pair<bool, QString> check_fit(int width, int height) const;
    aspect_ratio find_closest_edit_aspect_ratio(QSize size) const;
};

} // namespace vel::api_proxy
