#include "network_failed_reply.h"

#include <QNetworkRequest>

namespace vel::network_request {

network_failed_reply::network_failed_reply(const QUrl& url, QNetworkAccessManager::Operation operation,
                                           NetworkError code, const QString& text, QObject* parent)
    : QNetworkReply(parent)
{
    setUrl(url);
    setRequest(QNetworkRequest(url));
    setOperation(operation);
    open(QIODevice::ReadOnly);
    QMetaObject::invokeMethod(this, [this, code, text] { finish_with(code, text); }, Qt::QueuedConnection);
}

void network_failed_reply::abort()
{
    finish_with(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void network_failed_reply::finish_with(NetworkError code, const QString& text)
{
    if (isFinished())
        return;
    setError(code, text);
    setFinished(true);
    emit errorOccurred(code);
    emit finished();
}

} // namespace vel::network_request
