/*
 * Watches one network reply and ends it when it redirects somewhere refused, grows too large or
 * stalls. Reply signals feed the checks and restart the idle timer; a failed check goes through
 * end_with, which notes the verdict and then aborts. The verdict and its text are stored as
 * properties on the reply, where noted_verdict reads the verdict back.
 */
#include "attempt_guard.h"

#include "net_log.h"
#include "request_rules.h"

#include <QNetworkReply>
#include <QTimerEvent>

#if QT_CONFIG(ssl)
#include <QSslError>
#endif

namespace vel::network_request {

namespace {

// Whole seconds are shortened: 30000 gives "30 s", 1500 gives "1500 ms".
QString duration_text(int ms)
{
    if (ms % 1000 == 0)
        return QStringLiteral("%1 s").arg(ms / 1000);
    return QStringLiteral("%1 ms").arg(ms);
}

} // namespace

// Only exact multiples use MiB: 5242880 gives "5 MiB", 5242881 gives "5242881 bytes".
QString size_text(qint64 bytes)
{
    constexpr qint64 mebibyte = 1024 * 1024;
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return QStringLiteral("%1 MiB").arg(bytes / mebibyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

attempt_guard::attempt_guard(QNetworkReply* reply, const QUrl& request_url, const limits& limits)
    : QObject(reply), origin(request_url), current(request_url), limit(limits)
{
    if (limit.verify_redirects)
        connect(reply, &QNetworkReply::redirected, this, &attempt_guard::on_redirected);
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        moved();
        const QNetworkReply* r = watched();
        // A HEAD reply may announce the length of a body that is never sent. A missing length
        // converts to 0 and passes.
        if (r->operation() != QNetworkAccessManager::HeadOperation)
            check_size(r->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        moved();
        check_size(received);
    });
    connect(reply, &QNetworkReply::uploadProgress, this, [this] { moved(); });
    // A body that arrived whole in one read passed no progress check while running.
    connect(reply, &QNetworkReply::finished, this, [this] {
        const QNetworkReply* r = watched();
        // The reply is no longer running here, so the verdict is noted without an abort.
        if (limit.max_body_bytes >= 0 && r->isOpen() && r->bytesAvailable() > limit.max_body_bytes)
            note(verdict::body_too_large, too_large_text());
    });
#if QT_CONFIG(ssl)
    // Never ignored: a certificate that does not check out ends the attempt.
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) {
        for (const QSslError& error : errors)
            qCWarning(net_log, "TLS error from %s: %s", qUtf8Printable(origin_text(current)),
                      qUtf8Printable(error.errorString()));
    });
#endif
    if (reply->isRunning() && limit.idle_timeout_ms > 0)
        idle.start(limit.idle_timeout_ms, Qt::PreciseTimer, this);
}

verdict attempt_guard::noted_verdict(const QNetworkReply* reply)
{
    const QVariant noted = reply->property(verdict_property);
    return noted.isValid() ? verdict(noted.toInt()) : verdict::none;
}

// The constructor makes the reply the parent, so the cast holds as long as the guard is not given
// another one.
QNetworkReply* attempt_guard::watched() const
{
    return static_cast<QNetworkReply*>(parent());
}

void attempt_guard::on_redirected(const QUrl& target)
{
    // The target may be relative, so it is resolved against the latest address, while the rules
    // compare it with the origin of the whole chain.
    const QUrl next = current.resolved(target);
    const QString refusal = redirect_refusal(origin, next, limit.carries_credentials);
    if (!refusal.isEmpty()) {
        end_with(verdict::refused_redirect, refusal);
        return;
    }
    current = next;
    moved();
    emit watched()->redirectAllowed();
}

void attempt_guard::check_size(qint64 bytes)
{
    // A negative limit means no limit; a body of exactly the limit passes.
    if (limit.max_body_bytes < 0 || bytes <= limit.max_body_bytes)
        return;
    end_with(verdict::body_too_large, too_large_text());
}

QString attempt_guard::too_large_text() const
{
    return QStringLiteral("The reply from %1 is larger than %2 and was refused")
        .arg(origin_text(current), size_text(limit.max_body_bytes));
}

void attempt_guard::moved()
{
    // Restarts only a running timer, so one that was never started, or was stopped by a verdict,
    // stays off.
    if (idle.isActive())
        idle.start(limit.idle_timeout_ms, Qt::PreciseTimer, this);
}

void attempt_guard::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != idle.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // A QBasicTimer repeats until it is stopped.
    idle.stop();
    if (watched()->isRunning())
        end_with(verdict::idle_timeout, QStringLiteral("The transfer with %1 timed out: nothing arrived or left "
                                                       "for %2")
                                            .arg(origin_text(current), duration_text(limit.idle_timeout_ms)));
}

void attempt_guard::end_with(verdict reason, const QString& text)
{
    QNetworkReply* reply = watched();
    // The verdict is noted first because abort emits finished at once, and slots on that signal
    // should already find it.
    if (reply->isRunning() && note(reason, text))
        reply->abort();
}

bool attempt_guard::note(verdict reason, const QString& text)
{
    QNetworkReply* reply = watched();
    // The first verdict stands, so effects of the abort can't replace the real reason.
    if (noted_verdict(reply) != verdict::none)
        return false;
    qCWarning(net_log, "%s", qUtf8Printable(text));
    idle.stop();
    reply->setProperty(verdict_property, int(reason));
    reply->setProperty(verdict_text_property, text);
    return true;
}

} // namespace vel::network_request
