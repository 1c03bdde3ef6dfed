#pragma once

#include "vel/log/application_log.h"

namespace vel {

// What the log tests look at inside the log window: its controls and the
// text kept per source.
class application_log_test_access
{
public:
    static QLineEdit* filter(const application_log& log) { return log.filter; }
    static QTabWidget* tabs(const application_log& log) { return log.tabs; }
    static QPushButton* save_button(const application_log& log) { return log.save_button; }
    static QPushButton* clear_button(const application_log& log) { return log.clear_button; }
    static application_log::source_entry source(const application_log& log, const QString& name)
    {
        return log.sources.value(name);
    }
    static void forget_source_text(application_log& log, const QString& name);
};

} // namespace vel
