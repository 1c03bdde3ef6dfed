// Media downloads: URL classes, placeholders, the GET with its redirects, and its failures.
#include "nexo_client.h"
#include "nexo_client_details.h"
#include "nexo_media_downloads.h"
#include "nexo_error_code.h"
#include "nexo_tr.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QSettings>

namespace vel::nexo {

namespace {

constexpr qint64 mebibyte = 1024 * 1024;
const char* const too_large_property = "nexo_too_large";

int effective_port(const QUrl& url)
{
    if (url.port() > 0)
        return url.port();
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ? 80 : 443;
}

bool is_loopback(const QUrl& url)
{
    const QString host = url.host(QUrl::FullyDecoded);
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

error_info media_error(request_error kind, const QString& code, const QString& message, int status = 0)
{
    return make_error(kind, code, message, status, QStringLiteral("nexo"));
}

error_info redirect_error(int status)
{
    return media_error(request_error::download_failed, error_code::nexo_download_failed(),
                       tr_client("Download redirect could not be followed (HTTP %1).").arg(status), status);
}

} // namespace

media_downloads::media_downloads(client_details& details) : d(details)
{
    const qint64 cap_mb = QSettings().value(QStringLiteral("nexo/max_download_mb"), 2048).toLongLong();
    max_download_bytes = qMax<qint64>(1, cap_mb) * 1024 * 1024;
}

bool media_downloads::is_nexo_url(const QString& url) const
{
    const QUrl base(d.base_url, QUrl::TolerantMode);
    const QUrl u(url, QUrl::TolerantMode);
    if (!u.isValid() || u.host(QUrl::FullyDecoded).isEmpty())
        return false;
    if (u.scheme().compare(base.scheme(), Qt::CaseInsensitive) != 0)
        return false;
    if (u.host(QUrl::FullyDecoded).compare(base.host(QUrl::FullyDecoded), Qt::CaseInsensitive) != 0)
        return false;
    return effective_port(u) == effective_port(base);
}

media_url_class media_downloads::classify_media_url(const QString& url) const
{
    if (!is_nexo_url(url))
        return media_url_class::other;
    QString base_path = QUrl(d.base_url, QUrl::TolerantMode).path(QUrl::FullyDecoded);
    while (base_path.endsWith(QLatin1Char('/')))
        base_path.chop(1);
    const QString path = QUrl(url, QUrl::TolerantMode).path(QUrl::FullyDecoded);
    if (path.startsWith(base_path + QLatin1String("/assets/download")))
        return media_url_class::media_download;
    if (path.startsWith(base_path + QLatin1String("/assets/thumbnail")))
        return media_url_class::media_thumbnail;
    return media_url_class::other;
}

resolved_media_url media_downloads::resolve_media_url(const QString& url, const QString& connection_id) const
{
    const media_url_class media_class = classify_media_url(url);
    media_query query(url);
    if (media_class != media_url_class::media_download)
        query.remove(QStringLiteral("nexoSig"));
    resolved_media_url result = resolve_placeholders(query.rebuilt(), d.connections.value(connection_id).access_token);
    result.media_class = media_class;
    return result;
}

bool media_downloads::media_scheme_allowed(const QUrl& url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && is_loopback(url) && is_loopback(QUrl(d.base_url, QUrl::TolerantMode));
}

qint64 media_downloads::download_bound(const handle& h) const
{
    // Renditions and thumbnails ride on the asset's record, so its size is only a guide.
    // A listed size near the integer limit must not wrap the sum below.
    if (h.download_limit <= 0 || h.download_limit >= (max_download_bytes - 64 * mebibyte) / 4)
        return max_download_bytes;
    return h.download_limit * 4 + 64 * mebibyte;
}

void media_downloads::start_media_download(QPointer<handle> h, const QString& url, bool listed)
{
    if (!handle_is_active(h))
        return;
    request_spec spec;
    spec.nexo_auth = classify_media_url(url) != media_url_class::other;
    d.refresh.refresh_nexo_session_if_stale(spec, [this, h, url, listed](bool ok, const error_info& error, const QByteArray&) {
        if (!handle_is_active(h))
            return;
        if (ok)
            send_media_http_get(h, url, listed);
        else
            d.fail(h, error);
    });
}

void media_downloads::send_media_http_get(QPointer<handle> h, const QString& url, bool listed)
{
    if (!handle_is_active(h))
        return;
    const resolved_media_url resolved = resolve_media_url(url, h->media_connection_id);
    if (resolved.url.isEmpty()) {
        d.fail(h, media_error(request_error::validation, error_code::nexo_validation_error(),
                            tr_client("Asset URL is empty.")));
        return;
    }
    if (!listed && (resolved.uses_credential || !media_scheme_allowed(QUrl(resolved.url)))) {
        d.fail(h, redirect_error(h->http_status));
        return;
    }
    if (!media_scheme_allowed(QUrl(resolved.url))) {
        d.fail(h, media_error(request_error::validation, error_code::nexo_validation_error(),
                            tr_client("The download URL is refused: only https links are fetched.")));
        return;
    }
    if (resolved.missing_token) {
        d.fail(h, media_error(request_error::provider_session, error_code::provider_access_token_missing(),
                            tr_client("Asset URL needs the provider connection token. Call login_provider first.")));
        return;
    }
    QMap<QString, QString> headers;
    if (!resolved.replace_headers) {
        request_spec spec;
        spec.nexo_auth = resolved.media_class != media_url_class::other;
        spec.connection_id = spec.nexo_auth ? h->media_connection_id : QString();
        headers = d.auth_headers(spec);
        headers.insert(QStringLiteral("Accept"), QStringLiteral("*/*"));
    }
    for (auto it = resolved.headers.cbegin(); it != resolved.headers.cend(); ++it)
        headers.insert(it.key(), it.value());
    h->transfer_running = true;
    QNetworkReply* raw = d.make_http_reply(QNetworkAccessManager::GetOperation, resolved.url, QByteArray(), QString(),
                                         headers, media_timeout_ms);
    QPointer<QNetworkReply> guarded_raw = raw;
    h->cancel_action = [guarded_raw] {
        if (guarded_raw)
            guarded_raw->abort();
    };
    const qint64 bound = download_bound(*h);
    QObject::connect(raw, &QNetworkReply::downloadProgress, h, [h, guarded_raw, bound](qint64 received, qint64 total) {
        if (!h || h->finished)
            return;
        if ((received > bound || total > bound) && guarded_raw) {
            guarded_raw->setProperty(too_large_property, true);
            guarded_raw->abort();
            return;
        }
        emit h->progress(h, received, total);
    });
    QObject::connect(raw, &QNetworkReply::finished, &d, [this, h, raw, url, listed] { on_media_reply(h, raw, url, listed); });
}

void media_downloads::on_media_reply(QPointer<handle> h, QNetworkReply* raw, const QString& url, bool listed)
{
    raw->deleteLater();
    if (!handle_is_active(h))
        return;
    h->cancel_action = {};
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    h->http_status = status;
    if (raw->property(too_large_property).toBool()) {
        d.fail(h, media_error(request_error::download_failed, error_code::nexo_download_failed(),
                            tr_client("The download is larger than expected."), status));
        return;
    }
    if (status >= 300 && status <= 399) {
        if (!follow_media_redirect(h, raw))
            d.fail(h, redirect_error(status));
        return;
    }
    if (raw->error() != QNetworkReply::NoError || status >= 400) {
        fail_media_reply(h, raw, status, url, listed);
        return;
    }
    if (status <= 0) {
        d.fail(h, media_error(request_error::network, error_code::nexo_download_failed(),
                            tr_client("The download server sent no HTTP answer.")));
        return;
    }
    h->data = client_details::read_body(raw);
    if (!d.destroying && h && !h->finished)
        d.owner->finish(h);
}

bool media_downloads::follow_media_redirect(QPointer<handle> h, QNetworkReply* raw)
{
    const QUrl target = QUrl::fromEncoded(raw->rawHeader("Location"), QUrl::StrictMode);
    if (!target.isValid() || target.isEmpty() || h->redirects_left <= 0)
        return false;
    --h->redirects_left;
    const QString next = QString::fromUtf8(raw->url().resolved(target).toEncoded(QUrl::FullyEncoded));
    send_media_http_get(h, next, false);
    return true;
}

void media_downloads::fail_media_reply(QPointer<handle> h, QNetworkReply* raw, int status, const QString& url,
                                      bool listed)
{
    error_info error = error_from_network_reply(client_details::read_body(raw), status, raw->error(), raw->errorString(),
                                                request_error::download_failed, error_code::nexo_download_failed());
    if (status <= 0 && raw->error() == QNetworkReply::OperationCanceledError) {
        error.code = error_code::nexo_download_timeout();
        error.message = tr_client("Download timed out.");
    }
    const media_url_class media_class = classify_media_url(url);
    // Only the connector's own media URLs may cost a session: a foreign host's
    // answer never refreshes or drops anything.
    if (media_class != media_url_class::other) {
        request_spec spec;
        spec.nexo_auth = true;
        spec.connection_id = h->media_connection_id;
        auto repeat = [this, h, url, listed] { start_media_download(h, url, listed); };
        if (d.requests.retry_after_invalid_access_token(h, spec, error, repeat))
            return;
    }
    d.fail(h, error);
}

} // namespace vel::nexo
