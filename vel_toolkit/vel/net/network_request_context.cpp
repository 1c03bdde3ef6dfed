/*
 * Drives one request through its attempts until a final reply can be handed to the handle.
 * start_attempt sends or refuses, watch attaches the time-outs, the guard and the signals, and
 * on_attempt_finished either schedules another attempt on the timer or emits finished. The current
 * attempt is network_reply, and its connections hang on signal_context, so dropping that object's
 * connections silences the attempt. The handle pointer is the sign of life: once release has
 * cleared it, nothing is sent or emitted any more.
 */
#include "network_request_context.h"

#include "attempt_guard.h"
#include "net_log.h"
#include "network_failed_reply.h"
#include "network_request.h"
#include "network_request_reply.h"
#include "reply_timeout.h"
#include "request_rules.h"

#include <QNetworkRequest>
#include <QTimer>

namespace vel::network_request {

namespace {

constexpr int stall_min_kib_per_second = 10;

bool is_retryable(QNetworkReply* attempt)
{
    // Besides a stall, only a refused or dropped connection counts as worth another try. For a
    // cancelled attempt without the stall property the lookup gives an invalid value, which reads
    // as false.
    switch (attempt->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
        return true;
    case QNetworkReply::OperationCanceledError:
        // Only a stall is retried: a cancel by anyone else is final.
        return attempt->property(reply_timeout::stalled_property).toBool();
    default:
        return false;
    }
}

} // namespace

RequestContext::RequestContext()
{
    // One single-shot timer serves every delay, so scheduling again replaces a pending attempt
    // instead of adding a second one.
    retry_timer = new QTimer(this);
    retry_timer->setSingleShot(true);
    connect(retry_timer, &QTimer::timeout, this, &RequestContext::start_attempt);
}

RequestContext::~RequestContext()
{
    // The handle may outlive the context, so its pointer back is cleared first.
    if (reply)
        reply->context = nullptr;
    if (network_reply) {
        // Disconnects before aborting, because abort can emit finished at once and would call
        // on_attempt_finished on an object being destroyed.
        if (signal_context)
            QObject::disconnect(network_reply, nullptr, signal_context, nullptr);
        if (network_reply->isRunning())
            network_reply->abort();
        network_reply->deleteLater();
    }
}

// Called when the handle no longer wants the request. Clearing reply first turns the callbacks and
// start_attempt into no-ops; the attempt is then silenced and aborted without a finished signal,
// and the destructor disposes of it later.
void RequestContext::release()
{
    reply = nullptr;
    retry_timer->stop();
    if (network_reply && signal_context)
        QObject::disconnect(network_reply, nullptr, signal_context, nullptr);
    if (network_reply && network_reply->isRunning())
        network_reply->abort();
    deleteLater();
}

void RequestContext::start_attempt()
{
    if (!reply)
        return;
    running = true;
    if (network_reply) {
        // The previous attempt must not report into the new one, so its connections go before it
        // is scheduled for deletion.
        if (signal_context)
            QObject::disconnect(network_reply, nullptr, signal_context, nullptr);
        network_reply->deleteLater();
    }
    if (signal_context)
        signal_context->deleteLater();
    // Each attempt gets a fresh context object, so its connections can be cut without touching
    // others on the same reply.
    signal_context = new QObject(this);

    QNetworkReply* attempt = nullptr;
    // The URL is checked again for every attempt. A refusal still becomes a reply that finishes
    // later, so the handle learns of it in the same way as of any other failure.
    const QString refusal = refusal_for(url);
    if (!refusal.isEmpty()) {
        qCWarning(net_log, "%s", qUtf8Printable(refusal));
        attempt = make_error_reply(QNetworkReply::ProtocolUnknownError, refusal, verdict::refused_url);
    } else if (!manager) {
        attempt = make_error_reply(QNetworkReply::OperationCanceledError,
                                   QStringLiteral("The network access manager no longer exists"), verdict::none);
    } else {
        if (body_device && attempts > 0)
            body_device->seek(0);
        attempt = send(build_request());
    }
    // Set before the signals are connected, since on_attempt_finished ignores an attempt that is
    // not the current one.
    network_reply = attempt;
    watch(attempt);
}

void RequestContext::watch(QNetworkReply* attempt)
{
    if (timeout != -1)
        new reply_timeout(attempt, timeout, 0, stall_min_kib_per_second);
    attempt_guard::limits limits;
    limits.idle_timeout_ms = idle_timeout;
    limits.max_body_bytes = max_body_bytes;
    // Read from the request the attempt really holds. An error reply made here carries a plain
    // request without the attribute, so its redirects are not checked.
    limits.verify_redirects = attempt->request().attribute(QNetworkRequest::RedirectPolicyAttribute).toInt()
                           == QNetworkRequest::UserVerifiedRedirectPolicy;
    limits.carries_credentials = carries_credentials();
    new attempt_guard(attempt, url, limits);
    connect(attempt, &QNetworkReply::downloadProgress, signal_context, [this](qint64 received, qint64 total) {
        if (reply)
            emit reply->progress(received, total);
    });
    connect(attempt, &QNetworkReply::uploadProgress, signal_context, [this](qint64 sent, qint64 total) {
        if (reply)
            emit reply->upload_progress(sent, total);
    });
    connect(attempt, &QNetworkReply::finished, signal_context, [this, attempt] { on_attempt_finished(attempt); });
}

// The answer is passed to the guard as one of its limits. Any single sign is enough: a body, a
// body device or one credential header.
bool RequestContext::carries_credentials() const
{
    // A body may hold credentials (the relay's do): it never goes elsewhere either.
    if (!body.isEmpty() || body_device)
        return true;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        if (is_credential_header(it.key()))
            return true;
    }
    return false;
}

QNetworkRequest RequestContext::build_request() const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, get_user_agent());
    if (!accept.isEmpty())
        request.setRawHeader("Accept", accept);
    if (!content_type.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, content_type.toUtf8());
    // Set after the defaults above, so a caller's header of the same name replaces the user agent,
    // Accept or content type.
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    // A random-access device knows its size, so the length is declared unless the caller has
    // already given one. A sequential device has no total size to declare.
    if (body_device && !body_device->isSequential() && !request.header(QNetworkRequest::ContentLengthHeader).isValid())
        request.setHeader(QNetworkRequest::ContentLengthHeader, body_device->size());
    // Answers carry tokens and balances: never from or into a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Every hop of a redirect is checked (attempt_guard) before it is followed;
    // a manager that follows no redirects at all stays so.
    const bool manual = !follow_redirects || manager->redirectPolicy() == QNetworkRequest::ManualRedirectPolicy;
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         manual ? QNetworkRequest::ManualRedirectPolicy : QNetworkRequest::UserVerifiedRedirectPolicy);
    return request;
}

// GET and DELETE with a body go through sendCustomRequest, because get(request) and
// deleteResource(request) carry none. HEAD drops the body. A custom operation without a verb
// leaves the switch and ends in the error reply at the bottom.
QNetworkReply* RequestContext::send(const QNetworkRequest& request)
{
    if (body_device) {
        switch (operation) {
        case QNetworkAccessManager::HeadOperation:
            return manager->head(request);
        case QNetworkAccessManager::PutOperation:
            return manager->put(request, body_device.data());
        case QNetworkAccessManager::PostOperation:
            return manager->post(request, body_device.data());
        case QNetworkAccessManager::GetOperation:
            return manager->sendCustomRequest(request, "GET", body_device.data());
        case QNetworkAccessManager::DeleteOperation:
            return manager->sendCustomRequest(request, "DELETE", body_device.data());
        case QNetworkAccessManager::CustomOperation:
            if (!verb.isEmpty())
                return manager->sendCustomRequest(request, verb, body_device.data());
            break;
        default:
            break;
        }
    } else {
        switch (operation) {
        case QNetworkAccessManager::HeadOperation:
            return manager->head(request);
        case QNetworkAccessManager::GetOperation:
            return body.isEmpty() ? manager->get(request) : manager->sendCustomRequest(request, "GET", body);
        case QNetworkAccessManager::PutOperation:
            return manager->put(request, body);
        case QNetworkAccessManager::PostOperation:
            return manager->post(request, body);
        case QNetworkAccessManager::DeleteOperation:
            return body.isEmpty() ? manager->deleteResource(request)
                                  : manager->sendCustomRequest(request, "DELETE", body);
        case QNetworkAccessManager::CustomOperation:
            if (!verb.isEmpty())
                return manager->sendCustomRequest(request, verb, body);
            break;
        default:
            break;
        }
    }
    return make_error_reply(QNetworkReply::ProtocolInvalidOperationError,
                            QStringLiteral("The request has no HTTP method that can be sent"), verdict::none);
}

QNetworkReply* RequestContext::make_error_reply(QNetworkReply::NetworkError code, const QString& text,
                                                verdict reason)
{
    // The reply finishes on a later event loop pass, which leaves start_attempt time to connect to
    // it.
    return new network_failed_reply(url, operation, code, text, reason, this);
}

// The guard can only abort, which would show as a plain cancel. This builds a reply with the
// matching error, the noted text and the HTTP status, and makes it the current one so that it is
// cleaned up like an attempt.
QNetworkReply* RequestContext::replace_cut_off_attempt(QNetworkReply* attempt, verdict reason)
{
    QNetworkReply::NetworkError code = QNetworkReply::ProtocolFailure;
    if (reason == verdict::refused_redirect)
        code = QNetworkReply::InsecureRedirectError;
    else if (reason == verdict::idle_timeout)
        code = QNetworkReply::TimeoutError;
    auto* failed = new network_failed_reply(attempt->url(), operation, code,
                                            attempt->property(attempt_guard::verdict_text_property).toString(),
                                            reason, this);
    failed->set_http_status(attempt->attribute(QNetworkRequest::HttpStatusCodeAttribute),
                            attempt->attribute(QNetworkRequest::HttpReasonPhraseAttribute));
    // Finished before anything here is connected to it, so the handle receives a reply that is
    // already complete and on_attempt_finished does not run again.
    failed->finish_now();
    if (signal_context)
        QObject::disconnect(attempt, nullptr, signal_context, nullptr);
    // Deleted later, not now, because this runs inside the attempt's own finished signal.
    attempt->deleteLater();
    network_reply = failed;
    return failed;
}

void RequestContext::on_attempt_finished(QNetworkReply* attempt)
{
    if (!reply || attempt != network_reply)
        return;
    // Looked at before the retry rules, so an attempt the guard ended is final. A cancel by the
    // caller takes precedence and passes the attempt on as it is.
    const verdict reason = attempt_guard::noted_verdict(attempt);
    if (!cancelled && reason != verdict::none) {
        emit_finished(replace_cut_off_attempt(attempt, reason));
        return;
    }
    if (cancelled || !is_retryable(attempt)) {
        emit_finished(attempt);
        return;
    }
    // Uses the count before it is raised, so without a delay on the handle the first retry waits
    // 250 ms. A budget of 2 allows three attempts: it drops to 1, then 0, and the third failure is
    // reported.
    const int delay = retry_delay_for(attempts, reply->retry_delay);
    ++attempts;
    if (retries == -1) {
        schedule_attempt(delay);
    } else if (retries >= 1) {
        --retries;
        schedule_attempt(delay);
    } else {
        emit_finished(attempt);
    }
}

void RequestContext::emit_finished(QNetworkReply* raw_reply)
{
    // Cleared before the signal, because a slot may restart the request, and that sets it to true
    // again.
    running = false;
    if (reply)
        emit reply->finished(reply, raw_reply);
}

void RequestContext::schedule_attempt(int delay_ms)
{
    // Coarse timers may be off by about 5 percent, which matters more for short waits; below 2000
    // ms the precise type is used.
    retry_timer->setTimerType(delay_ms < 2000 ? Qt::PreciseTimer : Qt::CoarseTimer);
    retry_timer->start(delay_ms);
}

void RequestContext::restart(int delay_ms)
{
    // Counts as running already during the wait, so that cancel works before the attempt is sent.
    running = true;
    cancelled = false;
    schedule_attempt(delay_ms);
}

void RequestContext::cancel()
{
    if (!running)
        return;
    // Set before the abort, which may finish the attempt at once; on_attempt_finished then reports
    // it without a retry. While a retry is pending no attempt runs, so the last one's reply is
    // handed over instead.
    cancelled = true;
    retry_timer->stop();
    if (network_reply && network_reply->isRunning())
        network_reply->abort(); // finishes through on_attempt_finished
    else
        emit_finished(network_reply);
}

} // namespace vel::network_request
