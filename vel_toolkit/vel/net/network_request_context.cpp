#include "network_request_context.h"

#include "network_failed_reply.h"
#include "network_request.h"
#include "network_request_reply.h"
#include "loopback_host.h"
#include "reply_timeout.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QTimer>

namespace vel::network_request {

namespace {

constexpr int stall_min_kib_per_second = 10;

// Empty when the URL may be sent to; else why not.
QString refusal_for(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    if (scheme == QLatin1String("http")) {
        if (is_loopback_host(url.host()))
            return {};
        return QStringLiteral("Refused to send a request over plain http to \"%1\": only https is allowed "
                              "for hosts other than this computer")
            .arg(url.host());
    }
    return QStringLiteral("Refused to send a request with the unsupported URL scheme \"%1\"").arg(url.scheme());
}

bool is_credential_header(const QString& name)
{
    return name.contains(QLatin1String("auth"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("token"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("cookie"), Qt::CaseInsensitive);
}

bool is_retryable(QNetworkReply* attempt)
{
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
    retry_timer = new QTimer(this);
    retry_timer->setSingleShot(true);
    connect(retry_timer, &QTimer::timeout, this, &RequestContext::start_attempt);
}

RequestContext::~RequestContext()
{
    if (reply)
        reply->context = nullptr;
    if (network_reply) {
        if (signal_context)
            QObject::disconnect(network_reply, nullptr, signal_context, nullptr);
        if (network_reply->isRunning())
            network_reply->abort();
        network_reply->deleteLater();
    }
}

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
        if (signal_context)
            QObject::disconnect(network_reply, nullptr, signal_context, nullptr);
        network_reply->deleteLater();
    }
    if (signal_context)
        signal_context->deleteLater();
    signal_context = new QObject(this);

    QNetworkReply* attempt = nullptr;
    const QString refusal = refusal_for(url);
    if (!refusal.isEmpty())
        attempt = make_error_reply(QNetworkReply::ProtocolUnknownError, refusal);
    else if (!manager)
        attempt = make_error_reply(QNetworkReply::OperationCanceledError,
                                   QStringLiteral("The network access manager no longer exists"));
    else
        attempt = send(build_request());
    network_reply = attempt;

    if (timeout != -1)
        new reply_timeout(attempt, timeout, 0, stall_min_kib_per_second);
    connect(attempt, &QNetworkReply::downloadProgress, signal_context, [this](qint64 received, qint64 total) {
        if (reply)
            emit reply->progress(received, total);
    });
    connect(attempt, &QNetworkReply::finished, signal_context, [this, attempt] { on_attempt_finished(attempt); });
}

QNetworkRequest RequestContext::build_request() const
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, get_user_agent());
    request.setRawHeader("Accept", "application/json");
    if (!content_type.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, content_type.toUtf8());
    bool carries_credentials = false;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it) {
        request.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
        carries_credentials = carries_credentials || is_credential_header(it.key());
    }
    // Credentials never follow a redirect to another origin; a manager that
    // follows no redirects at all stays so.
    if (carries_credentials && manager->redirectPolicy() != QNetworkRequest::ManualRedirectPolicy)
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

QNetworkReply* RequestContext::send(const QNetworkRequest& request)
{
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
    return make_error_reply(QNetworkReply::ProtocolInvalidOperationError,
                            QStringLiteral("The request has no HTTP method that can be sent"));
}

QNetworkReply* RequestContext::make_error_reply(QNetworkReply::NetworkError code, const QString& text)
{
    return new network_failed_reply(url, operation, code, text, this);
}

void RequestContext::on_attempt_finished(QNetworkReply* attempt)
{
    if (!reply || attempt != network_reply)
        return;
    if (cancelled || !is_retryable(attempt)) {
        emit_finished(attempt);
        return;
    }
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
    running = false;
    if (reply)
        emit reply->finished(reply, raw_reply);
}

void RequestContext::schedule_attempt(int delay_ms)
{
    retry_timer->setTimerType(delay_ms < 2000 ? Qt::PreciseTimer : Qt::CoarseTimer);
    retry_timer->start(delay_ms);
}

void RequestContext::restart(int delay_ms)
{
    running = true;
    cancelled = false;
    schedule_attempt(delay_ms);
}

void RequestContext::cancel()
{
    if (!running)
        return;
    cancelled = true;
    retry_timer->stop();
    if (network_reply && network_reply->isRunning())
        network_reply->abort(); // finishes through on_attempt_finished
    else
        emit_finished(network_reply);
}

} // namespace vel::network_request
