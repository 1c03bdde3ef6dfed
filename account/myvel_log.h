#pragma once

#include <QLoggingCategory>

namespace myvel {

// Log categories of the account code. Their lines never carry a token.
Q_DECLARE_LOGGING_CATEGORY(api_log)
Q_DECLARE_LOGGING_CATEGORY(session_log)
Q_DECLARE_LOGGING_CATEGORY(dialog_log)
Q_DECLARE_LOGGING_CATEGORY(window_log)
Q_DECLARE_LOGGING_CATEGORY(platform_log)

} // namespace myvel
