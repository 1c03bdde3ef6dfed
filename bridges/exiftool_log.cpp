#include "exiftool_log.h"

namespace vel {
Q_LOGGING_CATEGORY(lc_exiftool, "exiftool")
} // namespace vel
