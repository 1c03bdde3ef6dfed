#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

class QNetworkReply;

namespace vel::network_request {
class Reply;
}

namespace myvel {

class api_result;

// One account service request in flight; each attempt is one request of the
// network layer, made from these fields.
class api_request_context : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    QNetworkAccessManager::Operation operation = QNetworkAccessManager::UnknownOperation;
    QString url;
    QByteArray body;
    QString token; // sent as "Authentication-Token" when not empty
    vel::network_request::Reply* reply = nullptr; // the current attempt, a child of this context
    QNetworkReply* raw_reply = nullptr;           // its answer, once finished
    api_result* result = nullptr;
    int attempts = 0;
    int attempt_limit = 1;
    int timeout_ms = 0; // 0 or less: the network layer's own idle time-out
};

} // namespace myvel
