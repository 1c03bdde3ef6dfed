#pragma once

#include <QLoggingCategory>

// The window's own log lines: images loaded, commands of the log window, debugging aids.
Q_DECLARE_LOGGING_CATEGORY(main_window_log)
