/*
 * Resets one source's kept text, view and dropped count together, so that none outlasts the
 * others.
 */
#include "application_log_test_access.h"

#include <QTextEdit>

namespace vel {

void application_log_test_access::forget_source_text(application_log& log, const QString& name)
{
    application_log::source_entry& entry = log.sources[name];
    entry.text.clear();
    // The view may not exist yet.
    if (entry.view)
        entry.view->clear();
    entry.dropped = 0;
}

} // namespace vel
