#pragma once

#include "usage_price.h"

#include <QMap>
#include <QString>

namespace vel::api_proxy {

// The balance together with the relay's price list, keyed by service id.
struct full_token_info {
    bool valid = false;
    QString subscription;
    int used = 0;
    int limit = 0;
    QMap<QString, usage_price> prices;

    friend bool operator==(const full_token_info&, const full_token_info&) = default;
};

} // namespace vel::api_proxy
