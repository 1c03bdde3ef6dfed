#pragma once

#include <QObject>
#include <QString>

class QNetworkReply;

namespace vel::network_request {

class RequestContext;

// The caller-owned handle of one request. `finished` arrives once per run,
// when no automatic retry follows; the client that checks the body fills the
// four envelope fields. Destroying the handle ends its request: no further
// signal and no retry.
class Reply : public QObject
{
    Q_OBJECT
public:
    explicit Reply(RequestContext* context);
    ~Reply() override;

    RequestContext* context = nullptr;
    int message_id = -1;
    QString message_text;
    bool ok = true;
    int retry_delay = -1; // when 1 or more, the delay of every retry in ms

    // From now on the request is retried without limit.
    void disable_retry_limit();

    // Cancels the request: a running attempt is aborted, a pending retry is
    // dropped, and `finished` comes once with the last network reply
    // (OperationCanceledError for an aborted attempt). Never retried.
    // Does nothing when the run has already finished.
    void abort();

signals:
    void finished(vel::network_request::Reply* reply, QNetworkReply* raw_reply);
    void progress(qint64 bytes_received, qint64 bytes_total);
    void upload_progress(qint64 bytes_sent, qint64 bytes_total);
};

} // namespace vel::network_request
