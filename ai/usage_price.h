#pragma once

#include <QObject>

namespace vel {
namespace api_proxy {
Q_NAMESPACE

enum price_unit { tokens = 0, credits = 1 };
Q_ENUM_NS(price_unit)

enum pricing_mode { static_pricing = 0, dynamic_pricing = 1 };
Q_ENUM_NS(pricing_mode)

// The relay's price of one service (a model or another priced service).
struct usage_price {
    price_unit unit = tokens;
    pricing_mode mode = static_pricing;
    int base_cost = 0;
    int per_input_image = 0;

    friend bool operator==(const usage_price&, const usage_price&) = default;
};

} // namespace api_proxy
} // namespace vel
