#pragma once

#include <QLoggingCategory>

namespace vel::network_request {

// Requests the layer refused or cut off, and why. Lines name hosts only,
// never a path, a query or a header value.
Q_DECLARE_LOGGING_CATEGORY(net_log)

} // namespace vel::network_request
