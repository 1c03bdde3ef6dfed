#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>

class QNetworkReply;

namespace myvel {

class api_result;

// One account service request in flight, reused for every attempt.
class api_request_context : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    QNetworkAccessManager::Operation operation = QNetworkAccessManager::UnknownOperation;
    QNetworkRequest request;
    QByteArray body;
    QNetworkReply* reply = nullptr;
    api_result* result = nullptr;
    int attempts = 0;
    int attempt_limit = 1;
    int timeout_ms = 0; // 0 or less: no time-out
};

} // namespace myvel
