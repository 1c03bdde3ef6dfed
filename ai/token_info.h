#pragma once

#include <QString>

namespace vel::api_proxy {

// The account's token balance as the relay last reported it.
struct token_info {
    bool valid = false;
    QString subscription;
    int used = 0;
    int limit = 0;

    friend bool operator==(const token_info&, const token_info&) = default;
};

} // namespace vel::api_proxy
