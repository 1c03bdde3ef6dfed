/*
 * Runs the HTTP requests of the account service from the first attempt to the final done signal.
 * api_get and api_post fill in the stored token and go through api_raw_request, which pairs an
 * api_result for the caller with an api_request_context for the attempts. Each attempt ends in
 * internal_request_finished, which either schedules another one on the same context or completes
 * the result by the network-error or server-reply path. The context is released at that point,
 * while the result passes to the receiver of done.
 */
#include "myvel_api.h"

#include "api_request_context.h"
#include "myvel_log.h"

#include "vel/net/network_request.h"
#include "vel/ui/message_box.h"

#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QJsonParseError>
#include <QLocale>
#include <QNetworkReply>
#include <QTimer>

namespace myvel {

namespace {

// The QPointer turns null when the client is destroyed, for instance along with its parent, and
// init can then create a new one.
QPointer<myvel_api>& singleton()
{
    static QPointer<myvel_api> pointer;
    return pointer;
}

// Qt's codes for HTTP 4xx answers: the server spoke, its body is read.
bool is_client_error_status(QNetworkReply::NetworkError error)
{
    // The range 201 to 299 holds Qt's content errors, such as 203 for a 404 and 204 for a 401. A
    // 400 is reported as ProtocolInvalidOperationError, which lies outside it.
    return (error >= 201 && error <= 299) || error == QNetworkReply::ProtocolInvalidOperationError;
}

QByteArray verb_for(QNetworkAccessManager::Operation operation)
{
    switch (operation) {
    case QNetworkAccessManager::HeadOperation: return "HEAD";
    case QNetworkAccessManager::GetOperation: return "GET";
    case QNetworkAccessManager::PutOperation: return "PUT";
    case QNetworkAccessManager::PostOperation: return "POST";
    case QNetworkAccessManager::DeleteOperation: return "DELETE";
    // An empty verb marks an operation this client does not support; no request is made for it.
    default: return {};
    }
}

QString application_display_name()
{
    const QString name = QGuiApplication::applicationDisplayName();
    return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

} // namespace

myvel_api::myvel_api(const QString& base_url, QObject* parent)
    : QObject(parent), base(base_url), manager(new QNetworkAccessManager(this))
{
    qRegisterMetaType<myvel_api::UpdateResult>("myvel_api::UpdateResult");
    // url_for adds nothing between base and path, so "host//" is cut down to "host" and the path
    // has to bring its own slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
}

void myvel_api::init(const QString& base_url, QObject* parent)
{
    if (singleton())
        return;
    singleton() = new myvel_api(base_url, parent);
}

QPointer<myvel_api> myvel_api::instance()
{
    return singleton();
}

void myvel_api::set_auth_token(const QString& auth_token)
{
    // Setting the same token again emits nothing, so listeners hear only of real changes.
    if (token == auth_token)
        return;
    token = auth_token;
    emit auth_token_changed();
}

void myvel_api::set_default_timeout(int timeout)
{
    timeout_ms = timeout;
}

void myvel_api::set_default_retry_count(int count)
{
    retry_count = count;
}

api_result* myvel_api::api_raw_request(QNetworkAccessManager::Operation operation, const QString& url,
                                       const QByteArray& body, const QString& auth_token, int timeout,
                                       int retries)
{
    // Only negative values take the defaults. Zero has a meaning of its own: a time-out of 0
    // leaves the matter to the network layer, and 0 retries means a single attempt.
    if (timeout < 0)
        timeout = timeout_ms;
    if (retries < 0)
        retries = retry_count;

    // Both objects are children of the client, so a request still in flight is deleted along with
    // it.
    auto* result = new api_result(url, this);
    auto* context = new api_request_context(this);
    context->operation = operation;
    context->url = url;
    context->body = body;
    context->token = auth_token;
    context->result = result;
    // The first attempt counts too: the default of 4 retries allows 5 attempts.
    context->attempt_limit = retries + 1;
    context->timeout_ms = timeout;

    // This fails only for an unsupported operation. No done is emitted then, so callers have to
    // test for null before connecting.
    if (!internal_start_request_from_context(context)) {
        result->deleteLater();
        context->deleteLater();
        return nullptr;
    }
    return result;
}

api_result* myvel_api::api_get(const QString& url, const QString& auth_token, int timeout, int retries)
{
    // When the stored token is empty as well, the request goes out without the token header.
    return api_raw_request(QNetworkAccessManager::GetOperation, url, {}, auth_token.isEmpty() ? token : auth_token,
                           timeout, retries);
}

api_result* myvel_api::api_post(const QString& url, const QByteArray& body, const QString& auth_token, int timeout,
                                int retries)
{
    return api_raw_request(QNetworkAccessManager::PostOperation, url, body,
                           auth_token.isEmpty() ? token : auth_token, timeout, retries);
}

int myvel_api::get_retry_delay(const api_request_context* context) const
{
    // The attempt just ended is already counted, so the pauses are 200, 400 and 800 ms after the
    // first three attempts and 1000 ms after later ones. With the default retry count that adds up
    // to 2.4 s of waiting.
    return context->attempts < 4 ? 100 << context->attempts : 1000;
}

// Starts one attempt, both for a new request and for a retry. False means that nothing was sent
// and the context is unchanged.
bool myvel_api::internal_start_request_from_context(api_request_context* context)
{
    const QByteArray verb = verb_for(context->operation);
    if (verb.isEmpty()) {
        qCCritical(api_log, "%s: Unsupported operation %d.", Q_FUNC_INFO, int(context->operation));
        return false;
    }
    QMap<QString, QString> headers;
    if (!context->token.isEmpty())
        headers.insert(QStringLiteral("Authentication-Token"), context->token);
    vel::network_request::request_options options;
    // Attempts that time out are retried here, with this client's pauses.
    options.retries = 0;
    if (context->timeout_ms > 0)
        options.idle_timeout_ms = context->timeout_ms;
    auto* reply = vel::network_request::make_request(
        manager, verb, QUrl(context->url), context->body,
        context->body.isEmpty() ? QString() : QStringLiteral("application/json"), headers, options);
    reply->setParent(context);
    ++context->attempts;
    context->reply = reply;
    context->raw_reply = nullptr;
    connect(reply, &vel::network_request::Reply::finished, this,
            [this, context](vel::network_request::Reply*, QNetworkReply* raw) {
                context->raw_reply = raw;
                internal_request_finished(context);
            });
    return true;
}

void myvel_api::internal_request_finished(api_request_context* context)
{
    QNetworkReply* reply = context->raw_reply;
    // The attempt goes with the event loop's next pass, so its answer stays readable here.
    context->reply->deleteLater();
    context->reply = nullptr;
    const QNetworkReply::NetworkError error = reply->error();
    const QString url = context->result->url;

    // Qt reports an aborted reply as OperationCanceledError, also when its transfer time-out
    // aborted it, so both codes count as a time-out.
    if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError) {
        qCInfo(api_log) << "Timeout while talking to" << url << "on try" << context->attempts << "of"
                        << context->attempt_limit;
        // Context and result carry over to the next attempt, so the caller sees nothing of a retry
        // except the delay.
        if (context->attempts < context->attempt_limit) {
            const int delay = get_retry_delay(context);
            qCInfo(api_log) << "Retrying request in" << delay << "ms.";
            // The client is the timer's context, so a pending retry is dropped if the client is
            // destroyed. The return value can be ignored because the operation was accepted on the
            // first attempt and does not change.
            QTimer::singleShot(delay, this, [this, context] { internal_start_request_from_context(context); });
            return;
        }
        api_result* result = context->result;
        context->deleteLater();
        result->error = api_timeout;
        emit result->done();
        return;
    }

    // Deletion waits for the event loop, so the functions below can still read the context.
    context->deleteLater();
    // A 404 goes on to have its body read, while a 503, which Qt reports outside the 4xx codes,
    // ends as a network error.
    if (error != QNetworkReply::NoError && !is_client_error_status(error))
        finish_with_network_error(context, reply);
    else
        finish_with_server_reply(context, reply);
}

void myvel_api::finish_with_network_error(api_request_context* context, QNetworkReply* reply)
{
    api_result* result = context->result;
    QString text = tr("Network error %1: %2.").arg(int(reply->error())).arg(reply->errorString());
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status exists only when an HTTP answer arrived, as with a 5xx. For a refused connection
    // there is none, and http_status keeps its initial -1.
    if (status.isValid()) {
        result->http_status = status.toInt();
        result->http_reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        text += QLatin1Char(' ') + tr("HTTP %1: %2.").arg(result->http_status).arg(result->http_reason);
    }
    result->error = api_network_error;
    result->error_text = text;
    emit result->done();
}

void myvel_api::finish_with_server_reply(api_request_context* context, QNetworkReply* reply)
{
    api_result* result = context->result;
    result->http_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result->http_reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // True means that done has already been emitted; going on would emit it a second time.
    if (api_disabled_by(context, reply))
        return;

    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &parse_error);
    // The parse result is looked at before the status, so an empty or non-JSON body gives
    // api_invalid_reply even with a 401. The status fields are filled in by then and still show
    // what the server sent.
    if (parse_error.error != QJsonParseError::NoError) {
        result->error = api_invalid_reply;
        result->error_text =
            tr("Failed to parse server response: %1 (%2).").arg(parse_error.errorString()).arg(int(parse_error.error));
    } else {
        // The document is kept for error statuses too, so the receiver can read the service's own
        // message. Other 4xx answers, such as a 404, leave the error at api_no_error, so the
        // receiver has to look at http_status for those.
        result->document = document;
        if (result->http_status == 401 || result->http_status == 403)
            result->error = api_not_authorized;
        else if (result->http_status > 499)
            result->error = api_internal_server_error;
    }
    emit result->done();
}

// The service announces the end of this API version: "yes" ends it now, a
// date warns the user once per run and lets the reply through.
bool myvel_api::api_disabled_by(api_request_context* context, QNetworkReply* reply)
{
    if (!reply->hasRawHeader("X-VEL-Disabled"))
        return false;
    api_result* result = context->result;
    const QString value = QString::fromUtf8(reply->rawHeader("X-VEL-Disabled")).trimmed();
    if (value.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0) {
        qCCritical(api_log) << "Used API" << result->url << "is disabled.";
        result->error = api_disabled;
        emit result->done();
        return true;
    }
    if (deprecation_warning_shown)
        return false;
    // Set before the message box opens, so another reply handled while it is up does not bring a
    // second one.
    deprecation_warning_shown = true;
    const QDate date = QDate::fromString(value, Qt::ISODate);
    qCCritical(api_log) << "Used API" << result->url << "will be disabled on" << date << "(in"
                        << QDate::currentDate().daysTo(date) << "days).";
    const QString when = QLocale().toString(date, QLocale::LongFormat);
    // Name and date go in by one arg call, which fills every %1 and %2 and does not take a percent
    // sign in the name for a marker.
    vel::message_box::critical(nullptr, tr("Application needs to be updated!"),
                               tr("Your version of %1 is using My Velmora in a way that will be unavailable on "
                                  "%2.\n\nPlease update %1 to a newer version, as this version will cease "
                                  "functioning on %2!")
                                   .arg(application_display_name(), when),
                               QMessageBox::Ok);
    return false;
}

} // namespace myvel
