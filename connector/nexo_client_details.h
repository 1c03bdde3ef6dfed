#pragma once

#include "nexo_error_info.h"
#include "nexo_handle.h"
#include "nexo_json_requests.h"
#include "nexo_media_downloads.h"
#include "nexo_media_url.h"
#include "nexo_session_refresh.h"
#include "nexo_network_manager.h"
#include "nexo_request_spec.h"
#include "nexo_stored_session.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>

namespace vel::network_request {
class Reply;
}

namespace vel::nexo {

class client;

// The client's private state: the sessions, the service address and the
// network, request building, and the three jobs that share them.
// Parent and context of every request-layer reply, so a destroyed client hears none.
class client_details : public QObject {
public:
    explicit client_details(client* owner);
    ~client_details() override;

    // Ending handles.
    void fail(QPointer<handle> h, const error_info& error);
    void succeed(QPointer<handle> h);

    // Request building.
    QString api_url(const QString& path, const query_items& items) const;
    QMap<QString, QString> auth_headers(const request_spec& spec) const;
    network_request::Reply* make_json_api_request_reply(const request_spec& spec);
    // One plain attempt through the network layer: the URL read from its
    // encoded form, no Accept header of its own, no retry, no redirect
    // followed, given up when nothing moves for timeout_ms. A body past
    // max_body_bytes (below 0: the layer's JSON cap) ends it.
    network_request::Reply* make_http_reply(QNetworkAccessManager::Operation operation, const QString& url,
                                            const QByteArray& body, const QString& content_type,
                                            const QMap<QString, QString>& headers, int timeout_ms,
                                            qint64 max_body_bytes = -1);

    client* owner;
    bool destroying = false;
    bool session_notifications_suppressed = false;
    QString base_url;
    stored_session nexo_session;
    QMap<QString, stored_session> connections;
    // Browser logins poll every login_poll_ms until login_deadline_ms after the start; tests shorten both.
    int login_poll_ms = 1500;
    int login_deadline_ms = 300000;
    // Idle time-out of a login start; tests shorten it.
    int login_start_timeout_ms = 30000;
    network_manager network;
    // The three jobs, each working on the state above.
    json_requests requests{*this};
    session_refresh refresh{*this};
    media_downloads media{*this};

    // The body of a finished reply; empty (and no warning) when an abort closed it.
    static QByteArray read_body(QNetworkReply* raw);

};

} // namespace vel::nexo
