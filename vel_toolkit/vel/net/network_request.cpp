/*
 * Builds the handle and context of a request and sends the first attempt. The make_request forms
 * all end in start, which copies the arguments into a new RequestContext, ties it to a new Reply
 * and hands over to start_attempt. The remaining functions serve the context later on: sending
 * again on demand, the user agent text and the delay between retries.
 */
#include "network_request.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QJsonDocument>
#include <QSysInfo>

namespace vel::network_request {

namespace {

QNetworkAccessManager::Operation operation_for_verb(const QByteArray& verb)
{
    const QByteArray upper = verb.toUpper();
    if (upper == "GET")
        return QNetworkAccessManager::GetOperation;
    if (upper == "HEAD")
        return QNetworkAccessManager::HeadOperation;
    if (upper == "PUT")
        return QNetworkAccessManager::PutOperation;
    if (upper == "POST")
        return QNetworkAccessManager::PostOperation;
    if (upper == "DELETE")
        return QNetworkAccessManager::DeleteOperation;
    // The operation alone does not say which method to send here, so the context keeps the verb as
    // given and uses it when sending.
    return QNetworkAccessManager::CustomOperation;
}

Reply* start(QNetworkAccessManager* manager, QNetworkAccessManager::Operation operation, const QByteArray& verb,
             const QUrl& url, const QByteArray& body, const QString& content_type,
             const QMap<QString, QString>& headers, const request_options& options)
{
    auto* context = new RequestContext;
    context->manager = manager;
    context->operation = operation;
    context->verb = verb;
    context->url = url;
    context->body = body;
    context->content_type = content_type;
    context->headers = headers;
    context->retries = options.retries;
    context->timeout = options.timeout_ms;
    context->idle_timeout = options.idle_timeout_ms;
    context->max_body_bytes = options.max_body_bytes;
    context->follow_redirects = options.follow_redirects;
    context->accept = options.accept;
    context->body_device = options.body_device;
    // A sequential device cannot be rewound, so its body can be sent only once. This overrides
    // even an unlimited retry budget.
    if (options.body_device && options.body_device->isSequential())
        context->retries = 0;
    auto* reply = new Reply(context);
    // Has to be set before the first attempt, because start_attempt returns at once when the
    // context has no handle.
    context->reply = reply;
    start_request_from_context(context);
    return reply;
}

request_options budget(int timeout_ms, int retries)
{
    request_options options;
    options.timeout_ms = timeout_ms;
    options.retries = retries;
    return options;
}

} // namespace

Reply* make_request(QNetworkAccessManager* manager, const QNetworkAccessManager::Operation& operation,
                    const QString& url, const QByteArray& body, const QString& content_type,
                    const int& timeout_ms, const int& retries, const QMap<QString, QString>& headers)
{
    // This form passes no verb, so CustomOperation ends in an error reply instead of being sent.
    return start(manager, operation, QByteArray(), QUrl(url, QUrl::TolerantMode), body, content_type, headers,
                 budget(timeout_ms, retries));
}

Reply* make_request(QNetworkAccessManager* manager, const QByteArray& verb, const QString& url,
                    const QByteArray& body, const QString& content_type, const int& timeout_ms,
                    const int& retries, const QMap<QString, QString>& headers)
{
    return start(manager, operation_for_verb(verb), verb, QUrl(url, QUrl::TolerantMode), body, content_type, headers,
                 budget(timeout_ms, retries));
}

Reply* make_request(QNetworkAccessManager* manager, const QByteArray& verb, const QUrl& url,
                    const QByteArray& body, const QString& content_type, const QMap<QString, QString>& headers,
                    const request_options& options)
{
    return start(manager, operation_for_verb(verb), verb, url, body, content_type, headers, options);
}

Reply* make_request(QNetworkAccessManager* manager, const QNetworkAccessManager::Operation& operation,
                    const QString& url, const QJsonObject& body, const int& timeout_ms, const int& retries,
                    const QMap<QString, QString>& headers)
{
    return make_request(manager, operation, url, QJsonDocument(body).toJson(QJsonDocument::Compact),
                        QStringLiteral("application/json"), timeout_ms, retries, headers);
}

void start_request_from_context(RequestContext* context)
{
    if (context)
        context->start_attempt();
}

void start_request_from_reply_context(Reply* reply)
{
    // A handle outlives its context's link: the context's destructor sets this pointer to null,
    // and the call then does nothing.
    if (!reply || !reply->context)
        return;
    // Goes through restart, which also clears an earlier cancel, so a cancelled handle can be sent
    // again.
    reply->context->restart(reply->retry_delay >= 1 ? reply->retry_delay : 1000);
}

QString get_user_agent()
{
    // Built once, on the first call, so the application name and version have to be set before the
    // first request; later changes do not show.
    static const QString user_agent = QStringLiteral("%1/%2 (%3)").arg(QCoreApplication::applicationName(),
                                                                       QCoreApplication::applicationVersion(),
                                                                       QSysInfo::prettyProductName());
    return user_agent;
}

// A delay set on the handle wins. Otherwise the wait grows with the count: 0 to 5 attempts give 5
// * 250 - 1000 = 250 ms, 6 give 500, 10 give 1500, and from 24 on it stays at 5000.
int retry_delay_for(int attempts, int reply_retry_delay)
{
    if (reply_retry_delay >= 1)
        return reply_retry_delay;
    return qMin(qMax(attempts, 5) * 250 - 1000, 5000);
}

} // namespace vel::network_request
