/*
 * Defines the "relaygate.common" logging category, enabled from debug level up.
 */
#include "relay_log.h"

Q_LOGGING_CATEGORY(relaygate_common, "relaygate.common", QtDebugMsg)
