/*
 * Defines the "relaygate" log category, with messages enabled from debug level up.
 */
#include "thirdparty_log.h"

namespace vel::api_proxy {

Q_LOGGING_CATEGORY(thirdparty_log, "relaygate", QtDebugMsg)

} // namespace vel::api_proxy
