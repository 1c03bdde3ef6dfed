#pragma once

#include <QBasicTimer>
#include <QDateTime>
#include <QObject>

class QNetworkReply;

namespace vel {

// Stall watch on one network reply: aborts (action 0) or closes (action 1)
// the reply after timeout_ms unless the download keeps arriving faster than
// min_kib_per_second on average; each restart buys one more interval, at most
// once per half interval. Lives as a child of the reply.
class reply_timeout : public QObject
{
    Q_OBJECT
public:
    reply_timeout(QNetworkReply* reply, int timeout_ms, int action, int min_kib_per_second);
    ~reply_timeout() override;

    // Set on a reply that this watch ended, so the request layer can tell a
    // stall from a cancel by someone else.
    static constexpr const char* stalled_property = "vel_reply_timeout_stalled";

public slots:
    void downloadProgress(quint64 bytes_received, quint64 bytes_total);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer timer;
    int action = 0;
    int timeout_ms = 0;
    int min_kib_per_second = 0;
    QDateTime started;
    QDateTime last_restart;
};

} // namespace vel
