#pragma once

#include <QJsonDocument>
#include <QObject>
#include <QString>

namespace myvel {

// Outcome classes of one account service request.
enum api_error : int {
    api_no_error = 0,
    api_network_error = 1,
    api_timeout = 2,
    api_disabled = 3,
    api_invalid_reply = 4,
    api_not_authorized = 5,
    api_internal_server_error = 6,
};

// The outcome of one request. `done` comes exactly once; its receiver owns the
// result from then on and releases it with deleteLater.
class api_result : public QObject {
    Q_OBJECT

public:
    explicit api_result(const QString& url, QObject* parent = nullptr);

    static QString error_string(api_error error);
    QString error_string() const;

    api_error error = api_no_error;
    QString error_text;
    int http_status = -1;
    QString http_reason;
    QString url;
    QJsonDocument document;

signals:
    void done();
};

} // namespace myvel
