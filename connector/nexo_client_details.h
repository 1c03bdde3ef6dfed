#pragma once

#include "nexo_error_info.h"
#include "nexo_handle.h"
#include "nexo_media_url.h"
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

using refresh_callback = std::function<void(bool ok, const error_info& error, const QByteArray& body)>;
using success_callback = std::function<void(const QByteArray& body)>;

// The client's private state: sessions, refresh bookkeeping and the request path.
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
    QNetworkReply* make_http_reply(QNetworkAccessManager::Operation operation, const QString& url,
                                   const QByteArray& body, const QString& content_type,
                                   const QMap<QString, QString>& headers, int timeout_ms);

    // The JSON path.
    void send_json_api_request(QPointer<handle> h, const request_spec& spec, success_callback on_success);
    void send_json_api_request_now(QPointer<handle> h, const request_spec& spec, success_callback on_success);
    void refresh_nexo_session_if_stale(const request_spec& spec, refresh_callback callback);
    bool retry_after_invalid_access_token(QPointer<handle> h, const request_spec& spec, const error_info& error,
                                          std::function<void()> retry);

    // Sessions and refresh.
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

    // Media downloads. A listed URL is one the connector handed out; only such a
    // URL may have the DAM credential put into it, never a redirect target.
    void start_media_download(QPointer<handle> h, const QString& url, bool listed = true);
    void send_media_http_get(QPointer<handle> h, const QString& url, bool listed = true);
    bool is_nexo_url(const QString& url) const;
    media_url_class classify_media_url(const QString& url) const;
    resolved_media_url resolve_media_url(const QString& url, const QString& connection_id) const;
    // Plain http only between loopback hosts, for test servers; otherwise https.
    bool media_scheme_allowed(const QUrl& url) const;

    client* owner;
    bool destroying = false;
    bool session_notifications_suppressed = false;
    QString base_url;
    stored_session nexo_session;
    QMap<QString, stored_session> connections;
    QList<refresh_callback> nexo_refresh_waiters;
    bool nexo_refresh_running = false;
    int refresh_generation = 0;
    QSet<QString> provider_refreshes_running;
    QMap<QString, QList<refresh_callback>> provider_refresh_waiters;
    // Stall time-outs of the session refreshes and of media transfers; tests shorten them.
    int refresh_timeout_ms = 30000;
    int media_timeout_ms = 60000;
    // Browser logins poll every login_poll_ms until login_deadline_ms after the start; tests shorten both.
    int login_poll_ms = 1500;
    int login_deadline_ms = 300000;
    // Hard cap of one download body, from setting "nexo/max_download_mb".
    qint64 max_download_bytes = 0;
    network_manager network;

    // The body of a finished reply; empty (and no warning) when an abort closed it.
    static QByteArray read_body(QNetworkReply* raw);

private:
    void on_json_reply(QPointer<handle> h, const request_spec& spec, const success_callback& on_success,
                       network_request::Reply* reply, QNetworkReply* raw);
    void on_nexo_refresh_reply(int generation, const refresh_callback& callback, network_request::Reply* reply,
                               QNetworkReply* raw);
    void on_provider_refresh_reply(const QString& connection_id, const refresh_callback& callback, bool retried,
                                   network_request::Reply* reply, QNetworkReply* raw);
    void finish_nexo_refresh(bool ok, const error_info& error, const QByteArray& body,
                             const refresh_callback& callback);
    void on_media_reply(QPointer<handle> h, QNetworkReply* raw, const QString& url, bool listed);
    bool follow_media_redirect(QPointer<handle> h, QNetworkReply* raw);
    void fail_media_reply(QPointer<handle> h, QNetworkReply* raw, int status, const QString& url, bool listed);
    qint64 download_bound(const handle& h) const;
    refresh_callback retry_continuation(QPointer<handle> h, std::function<void()> retry);
};

} // namespace vel::nexo
