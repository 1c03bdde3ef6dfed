#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>

namespace bl::test {

// A real QNetworkAccessManager that counts the requests it is asked to send
// and when, so that tests can see every attempt of a client, including those
// to a port that refuses connections.
class counting_network_manager : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit counting_network_manager(QObject* parent = nullptr);

    int request_count() const;
    QList<qint64> request_times() const; // ms since construction
    QList<QNetworkRequest> sent_requests() const;
    QList<QByteArray> sent_verbs() const; // verb on the wire
    QList<Operation> sent_operations() const;
    QList<QPointer<QNetworkReply>> sent_replies() const;
    // Gaps between consecutive requests, in ms.
    QList<qint64> gaps() const;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoing_data) override;

private:
    QElapsedTimer clock;
    QList<qint64> times;
    QList<QNetworkRequest> requests;
    QList<QByteArray> verbs;
    QList<Operation> operations;
    QList<QPointer<QNetworkReply>> replies;
};

} // namespace bl::test
