#pragma once

#include <QObject>

namespace vel::nexo {
Q_NAMESPACE

// Outcome of a connector request; decides which end signal a handle emits.
enum class request_error {
    none = 0,
    cancelled = 1,
    network = 2,
    api = 3,
    validation = 4,
    nexo_session = 5,
    provider_session = 6,
    download_failed = 7,
    image_encode_failed = 8,
    image_decode_failed = 9,
};
Q_ENUM_NS(request_error)

} // namespace vel::nexo
