/*
 * Ends a network reply whose download stalls or stays too slow. A one-interval timer runs from
 * construction, and progress reports restart it while the average rate is high enough; if it
 * expires, the reply is marked as stalled and then aborted or closed. The watch deletes itself
 * once the reply finishes.
 */
#include "reply_timeout.h"

#include <QNetworkReply>
#include <QTimerEvent>

#include <limits>

namespace vel {

reply_timeout::reply_timeout(QNetworkReply* reply, int timeout, int on_expiry, int min_rate)
    : QObject(reply), action(on_expiry), timeout_ms(timeout), min_kib_per_second(min_rate)
{
    started = QDateTime::currentDateTimeUtc();
    last_restart = started;
    if (!reply->isRunning())
        return;
    timer.start(timeout_ms, Qt::PreciseTimer, this);
    connect(reply, &QNetworkReply::finished, this, &QObject::deleteLater);
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 received, qint64 total) { downloadProgress(quint64(received), quint64(total)); });
}

reply_timeout::~reply_timeout()
{
    timer.stop();
}

void reply_timeout::downloadProgress(quint64 bytes_received, quint64)
{
    if (bytes_received == 0)
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const qint64 elapsed_ms = started.msecsTo(now);
    // The average covers the whole time since construction: with a minimum of 1, 20480 bytes after
    // 10 s give 2048 bytes/s, above the 1024 needed.
    const double rate = elapsed_ms > 0 ? double(bytes_received) / (double(elapsed_ms) / 1000.0)
                                       : std::numeric_limits<double>::infinity();
    if (rate > double(min_kib_per_second) * 1024.0 && last_restart.msecsTo(now) >= timeout_ms / 2) {
        timer.stop();
        timer.start(timeout_ms, Qt::PreciseTimer, this);
        last_restart = now;
    }
}

void reply_timeout::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    auto* reply = qobject_cast<QNetworkReply*>(parent());
    if (!reply || !reply->isRunning())
        return;
    if (action == 0 || action == 1) {
        // Set before the reply is ended, because handlers of finished can run inside abort() and
        // must already see the mark.
        reply->setProperty(stalled_property, true);
        if (action == 0)
            reply->abort();
        else
            reply->close();
    }
    timer.stop();
}

} // namespace vel
