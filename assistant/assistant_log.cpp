/*
 * Defines, in one place, the logging category that the header declares.
 */
#include "assistant_log.h"

Q_LOGGING_CATEGORY(assistant_log, "assistant")
