/*
 * Tracks whether the account service answers and decides when to ask again. It sends nothing
 * itself: it emits retry_wanted, and whoever runs the check reports back through check_started and
 * then check_failed or check_done. While a check is out, the checking flag keeps the timer, clicks
 * and retry_now from asking for another.
 */
#include "account_service_watch.h"

#include "myvel_log.h"

#include <QCoreApplication>
#include <QEvent>

namespace myvel {

account_service_watch::account_service_watch()
{
    retry.setSingleShot(true);
    connect(&retry, &QTimer::timeout, this, [this] {
        if (!checking)
            emit retry_wanted();
    });
}

void account_service_watch::check_started()
{
    checking = true;
    retry.stop();
    since_try.start();
}

// The reason must not be empty, because unreachable() tests nothing else.
void account_service_watch::check_failed(const QString& address, const QString& reason)
{
    checking = false;
    // Both are worked out before where and why are overwritten. A repeated failure with the same
    // address and reason restarts the timer but emits nothing.
    const bool news = where != address || why != reason;
    const bool first = !unreachable();
    where = address;
    why = reason;
    qCWarning(session_log, "The account service at %s could not be reached (%s); trying again in %d s.",
              qUtf8Printable(address), qUtf8Printable(reason), next_delay_ms / 1000);
    retry.start(next_delay_ms);
    // The pauses run 5, 10, 20, 40 and then 60 s, since 80 is capped; check_done goes back to 5.
    next_delay_ms = qMin(next_delay_ms * 2, longest_retry_ms);
    // The user's next click or key asks again.
    if (first && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    if (news)
        emit became_unreachable(address, reason);
}

void account_service_watch::check_done()
{
    checking = false;
    if (!unreachable())
        return;
    where.clear();
    why.clear();
    next_delay_ms = first_retry_ms;
    retry.stop();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    qCInfo(session_log) << "The account service answers again.";
    emit became_reachable();
}

void account_service_watch::retry_now()
{
    if (unreachable() && !checking)
        emit retry_wanted();
}

bool account_service_watch::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The gap counts from the start of the last check, not from its failure.
    if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && unreachable() && !checking
        && (!since_try.isValid() || since_try.elapsed() >= least_gap_ms))
        emit retry_wanted();
    // The event is only observed, so the click or key still reaches its target.
    return QObject::eventFilter(watched, event);
}

} // namespace myvel
