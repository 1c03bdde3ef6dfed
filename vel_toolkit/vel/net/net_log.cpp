/*
 * Defines the logging category under which the request layer writes its warnings.
 */
#include "net_log.h"

namespace vel::network_request {

Q_LOGGING_CATEGORY(net_log, "vel.net")

} // namespace vel::network_request
