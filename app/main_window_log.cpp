/*
 * Gives the window's log lines a name to filter by.
 */
#include "main_window_log.h"

Q_LOGGING_CATEGORY(main_window_log, "brightloom.window")
