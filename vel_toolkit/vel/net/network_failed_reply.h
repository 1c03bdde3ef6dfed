#pragma once

#include <QNetworkReply>

namespace vel::network_request {

// A network reply for a request the layer will not send (a refused URL, a
// manager that is gone): it finishes on the next event loop pass with the
// given error, so callers read every failure from a reply the same way.
class network_failed_reply : public QNetworkReply
{
    Q_OBJECT
public:
    network_failed_reply(const QUrl& url, QNetworkAccessManager::Operation operation, NetworkError code,
                         const QString& text, QObject* parent);

    void abort() override;
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }

private:
    void finish_with(NetworkError code, const QString& text);
};

} // namespace vel::network_request
