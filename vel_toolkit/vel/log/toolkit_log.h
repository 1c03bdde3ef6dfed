#pragma once

#include <QLoggingCategory>

namespace vel {

// The toolkit's own log lines. Categories whose debug level is off by default carry what would
// flood the log at every view update; QT_LOGGING_RULES turns them on, e.g. "vel.timer.debug=true".

// Step timers' reports (debug, off by default).
Q_DECLARE_LOGGING_CATEGORY(timer_log)
// Image decoding: profiles found, refused data, unsupported depths.
Q_DECLARE_LOGGING_CATEGORY(image_log)
// Colour transforms; a missing profile is debug, off by default.
Q_DECLARE_LOGGING_CATEGORY(transform_log)
// Assertions, the toolkit's widgets used the wrong way, the log window's own failures.
Q_DECLARE_LOGGING_CATEGORY(core_log)
// Display profiles.
Q_DECLARE_LOGGING_CATEGORY(system_log)

} // namespace vel
