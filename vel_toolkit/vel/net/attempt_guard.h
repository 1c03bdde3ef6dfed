#pragma once

#include "network_failed_reply.h"

#include <QBasicTimer>
#include <QObject>
#include <QUrl>

class QNetworkReply;

namespace vel::network_request {

// Keeps one attempt within the rules while it runs: every redirect hop is
// checked before it is followed, the body may not pass its cap, and an attempt
// in which nothing moves for the idle time-out ends. A broken rule is logged,
// noted on the reply (verdict_property, verdict_text_property) and aborts it;
// the request layer then hands the caller a reply carrying that error. Lives
// as a child of the reply.
class attempt_guard : public QObject
{
    Q_OBJECT
public:
    struct limits {
        int idle_timeout_ms = 0;    // 0 or less: none
        qint64 max_body_bytes = -1; // below 0: none
        bool verify_redirects = false;
        bool carries_credentials = false;
    };

    attempt_guard(QNetworkReply* reply, const QUrl& origin, const limits& limits);

    static constexpr const char* verdict_property = "vel_request_verdict";
    static constexpr const char* verdict_text_property = "vel_request_verdict_text";

    static verdict noted_verdict(const QNetworkReply* reply);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void on_redirected(const QUrl& target);
    void check_size(qint64 bytes);
    void moved();
    // Notes the verdict and aborts the running reply.
    void end_with(verdict reason, const QString& text);
    // False when the reply already has a verdict.
    bool note(verdict reason, const QString& text);
    QString too_large_text() const;
    QNetworkReply* watched() const;

    QUrl origin;
    QUrl current;
    limits limit;
    QBasicTimer idle;
};

// "8 MiB" for whole mebibytes, else the byte count.
QString size_text(qint64 bytes);

} // namespace vel::network_request
