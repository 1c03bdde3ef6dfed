/*
 * Defines the toolkit's logging categories; those given QtInfoMsg start with debug output off.
 */
#include "vel/log/toolkit_log.h"

namespace vel {

Q_LOGGING_CATEGORY(timer_log, "vel.timer", QtInfoMsg)
Q_LOGGING_CATEGORY(image_log, "vel.image")
Q_LOGGING_CATEGORY(transform_log, "vel.image.transform", QtInfoMsg)
Q_LOGGING_CATEGORY(core_log, "vel.core")
Q_LOGGING_CATEGORY(system_log, "vel.system")

} // namespace vel
