#pragma once

#include <QNetworkReply>

namespace vel::network_request {

// Why the request layer itself ended an attempt.
enum class verdict {
    none,
    refused_url,      // the URL breaks the rules: nothing was sent
    refused_redirect, // a redirect would break the rules: it was not followed
    body_too_large,   // the reply body passed its cap
    idle_timeout,     // nothing moved for the attempt's idle time-out
};

// A network reply for a request the layer will not send or has cut off (a
// refused URL or redirect, a body past its cap, an idle transfer, a manager
// that is gone), so callers read every failure from a reply the same way. It
// finishes on the next event loop pass with the given error, or at once
// through finish_now.
class network_failed_reply : public QNetworkReply
{
    Q_OBJECT
public:
    network_failed_reply(const QUrl& url, QNetworkAccessManager::Operation operation, NetworkError code,
                         const QString& text, verdict reason, QObject* parent);

    void abort() override;
    bool isSequential() const override { return true; }
    void finish_now();
    // Keeps what the server had said before the layer cut the attempt off.
    void set_http_status(const QVariant& status, const QVariant& reason);

    // The layer's reason for ending this reply; none for any other reply.
    static verdict verdict_of(const QNetworkReply* reply);

protected:
    qint64 readData(char*, qint64) override { return -1; }

private:
    void finish_with(NetworkError code, const QString& text);

    NetworkError code;
    QString text;
    verdict reason;
};

} // namespace vel::network_request
