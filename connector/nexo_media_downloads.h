#pragma once

#include "nexo_handle.h"
#include "nexo_media_url.h"

#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;

namespace vel::network_request {
class Reply;
}

namespace vel::nexo {

class client_details;

// Media downloads. A listed URL is one the connector handed out; only such a
// URL may have the DAM credential put into it, never a redirect target.
class media_downloads {
public:
    explicit media_downloads(client_details& details);

    void start_media_download(QPointer<handle> h, const QString& url, bool listed = true);
    void send_media_http_get(QPointer<handle> h, const QString& url, bool listed = true);
    bool is_nexo_url(const QString& url) const;
    media_url_class classify_media_url(const QString& url) const;
    resolved_media_url resolve_media_url(const QString& url, const QString& connection_id) const;
    // https; plain http only to this computer and while the connector is here too, for test servers.
    bool media_scheme_allowed(const QUrl& url) const;

    // Idle time-out of one transfer; tests shorten it.
    int media_timeout_ms = 60000;
    // Hard cap of one download body, from setting "nexo/max_download_mb".
    qint64 max_download_bytes = 0;

private:
    void on_media_reply(QPointer<handle> h, network_request::Reply* reply, QNetworkReply* raw, const QString& url,
                        bool listed);
    bool follow_media_redirect(QPointer<handle> h, QNetworkReply* raw);
    void fail_media_reply(QPointer<handle> h, QNetworkReply* raw, int status, const QString& url, bool listed);
    qint64 download_bound(const handle& h) const;

    client_details& d;
};

} // namespace vel::nexo
