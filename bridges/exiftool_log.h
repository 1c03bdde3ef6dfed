#pragma once

#include <QLoggingCategory>

namespace vel {
// The bridge's messages: the tool's error output, restarts, refused arguments.
Q_DECLARE_LOGGING_CATEGORY(lc_exiftool)
} // namespace vel
