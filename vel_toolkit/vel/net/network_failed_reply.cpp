/*
 * Stands in for a network reply with no transfer behind it. The constructor fills in the request
 * data and queues finish_now; that call and abort both end in finish_with, where the first to
 * arrive sets the error and emits the signals.
 */
#include "network_failed_reply.h"

#include <QNetworkRequest>

namespace vel::network_request {

network_failed_reply::network_failed_reply(const QUrl& url, QNetworkAccessManager::Operation operation,
                                           NetworkError error_code, const QString& error_text, verdict why,
                                           QObject* parent)
    : QNetworkReply(parent), code(error_code), text(error_text), reason(why)
{
    setUrl(url);
    setRequest(QNetworkRequest(url));
    setOperation(operation);
    open(QIODevice::ReadOnly);
    // Queued, so that whoever creates the reply can connect to its signals before they are
    // emitted.
    QMetaObject::invokeMethod(this, &network_failed_reply::finish_now, Qt::QueuedConnection);
}

void network_failed_reply::abort()
{
    finish_with(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void network_failed_reply::finish_now()
{
    finish_with(code, text);
}

void network_failed_reply::set_http_status(const QVariant& status, const QVariant& reason_phrase)
{
    // An invalid value means the server sent no status, and the attribute then stays unset.
    if (status.isValid())
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    if (reason_phrase.isValid())
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, reason_phrase);
}

verdict network_failed_reply::verdict_of(const QNetworkReply* reply)
{
    const auto* failed = qobject_cast<const network_failed_reply*>(reply);
    return failed ? failed->reason : verdict::none;
}

void network_failed_reply::finish_with(NetworkError error_code, const QString& error_text)
{
    // The queued finish_now still arrives after an abort or a direct call; this keeps finished
    // from being emitted twice.
    if (isFinished())
        return;
    setError(error_code, error_text);
    setFinished(true);
    emit errorOccurred(error_code);
    emit finished();
}

} // namespace vel::network_request
