#pragma once

#include <QLoggingCategory>

// The assistant's log lines: system prompt files, the prompt assistant and the visualizer ("assistant").
Q_DECLARE_LOGGING_CATEGORY(assistant_log)
