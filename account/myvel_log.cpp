/*
 * Defines the account code's logging categories, each of which Qt's filter rules can switch by
 * name.
 */
#include "myvel_log.h"

namespace myvel {

Q_LOGGING_CATEGORY(api_log, "myvel.api")
Q_LOGGING_CATEGORY(session_log, "myvel.session")
Q_LOGGING_CATEGORY(dialog_log, "myvel.dialog")
Q_LOGGING_CATEGORY(window_log, "myvel.window")
Q_LOGGING_CATEGORY(platform_log, "myvel.platform")

} // namespace myvel
