/*
 * Records what a client sends while still sending it for real. Requests pass through
 * createRequest, which notes time, request, verb, operation and reply in parallel lists; the
 * getters return copies of them. Index i means the same request in all of these lists.
 */
#include "counting_network_manager.h"

#include <QNetworkReply>

namespace bl::test {

counting_network_manager::counting_network_manager(QObject* parent) : QNetworkAccessManager(parent)
{
    clock.start();
}

int counting_network_manager::request_count() const
{
    return int(times.size());
}

QList<qint64> counting_network_manager::request_times() const
{
    return times;
}

QList<QNetworkRequest> counting_network_manager::sent_requests() const
{
    return requests;
}

QList<QByteArray> counting_network_manager::sent_verbs() const
{
    return verbs;
}

QList<QNetworkAccessManager::Operation> counting_network_manager::sent_operations() const
{
    return operations;
}

QList<QPointer<QNetworkReply>> counting_network_manager::sent_replies() const
{
    return replies;
}

QList<qint64> counting_network_manager::gaps() const
{
    // One entry fewer than the requests, and empty for none or one: times 5, 105 and 305 give 100
    // and 200.
    QList<qint64> result;
    for (qsizetype i = 1; i < times.size(); ++i)
        result.append(times.at(i) - times.at(i - 1));
    return result;
}

QNetworkReply* counting_network_manager::createRequest(Operation op, const QNetworkRequest& request,
                                                       QIODevice* outgoing_data)
{
    times.append(clock.elapsed());
    requests.append(request);
    QByteArray verb;
    switch (op) {
    case HeadOperation: verb = "HEAD"; break;
    case GetOperation: verb = "GET"; break;
    case PutOperation: verb = "PUT"; break;
    case PostOperation: verb = "POST"; break;
    case DeleteOperation: verb = "DELETE"; break;
    // Custom operations carry their verb in a request attribute; without one the recorded verb is
    // empty.
    default: verb = request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray(); break;
    }
    verbs.append(verb);
    operations.append(op);
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, outgoing_data);
    // The caller owns the reply and may delete it; the QPointer then turns null, but its entry
    // stays, so the indexes still match.
    replies.append(reply);
    return reply;
}

} // namespace bl::test
