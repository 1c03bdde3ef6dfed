/*
 * Passes every notice to one process-wide presenter and falls back to the log when none is set or
 * it declines.
 */
#include "user_notice.h"

#include <QLoggingCategory>

namespace vel::user_notice {

namespace {

Q_LOGGING_CATEGORY(notice_log, "vel.notice")

presenter& current()
{
    static presenter show;
    return show;
}

bool present(const notice& n)
{
    if (current()) {
        // An empty optional means not shown and falls through to the log; a question answered no
        // returns false here, unlogged.
        if (const std::optional<bool> answer = current()(n))
            return *answer;
    }
    qCWarning(notice_log).noquote() << n.title << "-" << n.text;
    return false;
}

} // namespace

void set_presenter(presenter show)
{
    current() = std::move(show);
}

void tell(kind level, QWidget* parent, const QString& title, const QString& text)
{
    present({level, parent, title, text});
}

bool ask(QWidget* parent, const QString& title, const QString& text)
{
    return present({kind::question, parent, title, text});
}

} // namespace vel::user_notice
