#pragma once

#include "network_failed_reply.h"
#include "request_options.h"

#include <QByteArray>
#include <QIODevice>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QTimer;

namespace vel::network_request {

class Reply;

// One HTTP request, kept alive for its automatic retries until its handle
// (Reply) is destroyed. Made by make_request, never by callers.
class RequestContext : public QObject
{
    Q_OBJECT
public:
    RequestContext();
    ~RequestContext() override;

    QPointer<QNetworkAccessManager> manager;
    Reply* reply = nullptr;
    QNetworkAccessManager::Operation operation = QNetworkAccessManager::GetOperation;
    QByteArray verb;
    QUrl url;
    QByteArray body;
    QString content_type;
    QMap<QString, QString> headers;
    int retries = 0;
    int timeout = -1;
    int attempts = 0;
    QObject* signal_context = nullptr;
    QPointer<QNetworkReply> network_reply;
    // Beyond the fields above (request_options.h).
    int idle_timeout = default_idle_timeout_ms;
    qint64 max_body_bytes = default_max_body_bytes;
    bool follow_redirects = true;
    QByteArray accept = "application/json";
    QPointer<QIODevice> body_device;

    // Sends one attempt now (see start_request_from_context).
    void start_attempt();
    // Sends one attempt after delay_ms; replaces any attempt already scheduled.
    void schedule_attempt(int delay_ms);
    // Ends the current run at the caller's request: no retry follows.
    void cancel();
    // The handle is gone: stop everything and delete this context later.
    void release();
    // Prepares a new run started by start_request_from_reply_context.
    void restart(int delay_ms);

private:
    void on_attempt_finished(QNetworkReply* attempt);
    void emit_finished(QNetworkReply* raw_reply);
    QNetworkRequest build_request() const;
    QNetworkReply* send(const QNetworkRequest& request);
    QNetworkReply* make_error_reply(QNetworkReply::NetworkError code, const QString& text, verdict reason);
    // The attempt the guard cut off, as a finished reply with the guard's error.
    QNetworkReply* replace_cut_off_attempt(QNetworkReply* attempt, verdict reason);
    void watch(QNetworkReply* attempt);
    bool carries_credentials() const;

    QTimer* retry_timer = nullptr;
    bool running = false;   // between the start of a run and its finished
    bool cancelled = false; // the caller ended this run
};

} // namespace vel::network_request
