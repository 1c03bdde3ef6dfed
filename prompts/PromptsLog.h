#pragma once

#include <QLoggingCategory>

namespace vel {

// The prompt library's log lines: prompt files, zip archives and the Quick Start import ("prompts").
Q_DECLARE_LOGGING_CATEGORY(prompts_log)

} // namespace vel
