/*
 * Renews the connector's tokens and those of its connections. The running marks, waiter lists and
 * generation are kept here, while the sessions themselves live in client_details. A provider
 * refresh may first need a connector refresh, so both paths can pass through refresh_nexo_session.
 * Each path clears its running mark before it answers its callers.
 */
#pragma once

#include "nexo_json_requests.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace vel::nexo {

// Session refresh: one connector refresh per client and one provider refresh
// per connection at a time; later callers wait for the running one.
class session_refresh {
public:
    // Only a reference is kept, so details must outlive this object.
    explicit session_refresh(client_details& details) : d(details) {}

    void refresh_nexo_session_if_stale(const request_spec& spec, refresh_callback callback);
    bool nexo_access_stale() const;
    void store_nexo_session(const QJsonObject& reply);
    void refresh_nexo_session(refresh_callback callback);
    void forget_nexo_refresh();
    void drop_nexo_session();
    void refresh_provider_session(const QString& connection_id, refresh_callback callback);
    void send_provider_refresh_request(const QString& connection_id, refresh_callback callback, bool retried);
    void complete_provider_refresh(const QString& connection_id, bool ok, const error_info& error,
                                   const QByteArray& body, refresh_callback callback);
    void drop_connection(const QString& connection_id);

    QList<refresh_callback> nexo_refresh_waiters;
    bool nexo_refresh_running = false;
    // Raised by forget_nexo_refresh; the reply to a refresh started under an older number leaves
    // the session alone.
    int refresh_generation = 0;
    // Connection ids with a refresh under way, including the time spent waiting for a connector
    // refresh.
    QSet<QString> provider_refreshes_running;
    QMap<QString, QList<refresh_callback>> provider_refresh_waiters;
    // Stall time-out of one refresh; tests shorten it.
    int refresh_timeout_ms = 30000;

private:
    void on_nexo_refresh_reply(int generation, const refresh_callback& callback, network_request::Reply* reply,
                               QNetworkReply* raw);
    void on_provider_refresh_reply(const QString& connection_id, const refresh_callback& callback, bool retried,
                                   network_request::Reply* reply, QNetworkReply* raw);
    void finish_nexo_refresh(bool ok, const error_info& error, const QByteArray& body,
                             const refresh_callback& callback);

    client_details& d;
};

} // namespace vel::nexo
