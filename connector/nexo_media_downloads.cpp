// Media downloads: URL classes, placeholders, the GET with its redirects, and its failures.
#include "nexo_client.h"
#include "nexo_client_details.h"
#include "nexo_media_downloads.h"
#include "nexo_error_code.h"
#include "nexo_tr.h"

#include "vel/net/loopback_host.h"
#include "vel/net/network_request.h"
#include "vel/net/request_rules.h"

#include <QNetworkReply>
#include <QSettings>

namespace vel::nexo {

namespace {

constexpr qint64 mebibyte = 1024 * 1024;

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

// The cap is read once, so a changed setting applies to objects built later. Zero, negative or
// non-numeric settings end up as 1 MiB.
media_downloads::media_downloads(client_details& details) : d(details)
{
    const qint64 cap_mb = QSettings().value(QStringLiteral("nexo/max_download_mb"), 2048).toLongLong();
    max_download_bytes = qMax<qint64>(1, cap_mb) * 1024 * 1024;
}

bool media_downloads::is_nexo_url(const QString& url) const
{
    const QUrl base(d.base_url, QUrl::TolerantMode);
    const QUrl u(url, QUrl::TolerantMode);
    // A relative or unreadable URL has no host and so never counts as the connector's own.
    if (!u.isValid() || u.host(QUrl::FullyDecoded).isEmpty())
        return false;
    return network_request::same_origin(u, base);
}

media_url_class media_downloads::classify_media_url(const QString& url) const
{
    if (!is_nexo_url(url))
        return media_url_class::other;
    QString base_path = QUrl(d.base_url, QUrl::TolerantMode).path(QUrl::FullyDecoded);
    // Trailing slashes go before the comparison: a base path "/api/" becomes "/api", and
    // "/api/assets/download" then matches instead of needing a double slash.
    while (base_path.endsWith(QLatin1Char('/')))
        base_path.chop(1);
    const QString path = QUrl(url, QUrl::TolerantMode).path(QUrl::FullyDecoded);
    if (path.startsWith(base_path + QLatin1String("/assets/download")))
        return media_url_class::media_download;
    if (path.startsWith(base_path + QLatin1String("/assets/thumbnail")))
        return media_url_class::media_thumbnail;
    return media_url_class::other;
}

// The class is taken from the URL as given, before the query is changed and the placeholders are
// filled in. The nexoSig parameter is kept for the connector's download URLs only.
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
    if (!network_request::refusal_for(url).isEmpty())
        return false;
    // Plain http (to this computer) only while the connector itself is here, for test servers.
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        || is_loopback_host(QUrl(d.base_url, QUrl::TolerantMode).host());
}

// A listed size of 100 MiB allows 464 MiB. With the default cap of 2048 MiB the formula holds
// below 496 MiB, where it would reach the cap exactly. With a cap under 64 MiB the threshold is
// negative, so any listed size gives the cap.
qint64 media_downloads::download_bound(const handle& h) const
{
    // Renditions and thumbnails ride on the asset's record, so its size is only a guide.
    // A listed size near the integer limit must not wrap the sum below.
    if (h.download_limit <= 0 || h.download_limit >= (max_download_bytes - 64 * mebibyte) / 4)
        return max_download_bytes;
    return h.download_limit * 4 + 64 * mebibyte;
}

// Entry of a download, and also of its repeat after a refresh. listed is false for a URL that came
// from a redirect, and send_media_http_get then applies stricter rules.
void media_downloads::start_media_download(QPointer<handle> h, const QString& url, bool listed)
{
    if (!handle_is_active(h))
        return;
    request_spec spec;
    // Only the connector's own media URLs mark the request as needing the nexo session.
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
    // A redirect target may not ask for a credential through a placeholder. This test comes before
    // the general scheme check so that a refused target is reported as a failed redirect, with the
    // status of the answer that named it.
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
    // When the resolved URL replaces the headers, neither the session headers nor Accept are sent,
    // only its own.
    if (!resolved.replace_headers) {
        request_spec spec;
        spec.nexo_auth = resolved.media_class != media_url_class::other;
        // The connection id goes along only to the connector's own media URLs, so another host
        // gets no headers for that connection.
        spec.connection_id = spec.nexo_auth ? h->media_connection_id : QString();
        headers = d.auth_headers(spec);
        headers.insert(QStringLiteral("Accept"), QStringLiteral("*/*"));
    }
    // Inserted last, so the URL's own headers win over those set above.
    for (auto it = resolved.headers.cbegin(); it != resolved.headers.cend(); ++it)
        headers.insert(it.key(), it.value());
    h->transfer_running = true;
    network_request::Reply* reply = d.make_http_reply(QNetworkAccessManager::GetOperation, resolved.url, QByteArray(),
                                                      QString(), headers, media_timeout_ms, download_bound(*h));
    QPointer<network_request::Reply> guarded_reply = reply;
    // The reply may be deleted before a cancel comes, hence the guarded pointer.
    h->cancel_action = [guarded_reply] {
        if (guarded_reply)
            guarded_reply->abort();
    };
    QObject::connect(reply, &network_request::Reply::progress, h, [h](qint64 received, qint64 total) {
        if (h && !h->finished)
            emit h->progress(h, received, total);
    });
    QObject::connect(reply, &network_request::Reply::finished, &d,
                     [this, h, url, listed](network_request::Reply* r, QNetworkReply* raw) {
                         on_media_reply(h, r, raw, url, listed);
                     });
}

void media_downloads::on_media_reply(QPointer<handle> h, network_request::Reply* reply, QNetworkReply* raw,
                                     const QString& url, bool listed)
{
    reply->deleteLater();
    if (!handle_is_active(h))
        return;
    // The transfer is over, and a cancel from now on must not reach for this reply.
    h->cancel_action = {};
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    h->http_status = status;
    // Tested first, because a reply stopped for its size may also carry a status or an error that
    // the branches below would report differently.
    if (network_request::network_failed_reply::verdict_of(raw) == network_request::verdict::body_too_large) {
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
    // No error but no HTTP status either: without this test, such a reply would finish as a
    // successful download.
    if (status <= 0) {
        d.fail(h, media_error(request_error::network, error_code::nexo_download_failed(),
                            tr_client("The download server sent no HTTP answer.")));
        return;
    }
    h->data = client_details::read_body(raw);
    if (!d.destroying && h && !h->finished)
        d.owner->finish(h);
}

// Returns false when the target is missing or malformed, or no redirects are left; the caller then
// fails the handle. True means the next request took over, including any failure it reports
// itself.
bool media_downloads::follow_media_redirect(QPointer<handle> h, QNetworkReply* raw)
{
    const QUrl target = QUrl::fromEncoded(raw->rawHeader("Location"), QUrl::StrictMode);
    if (!target.isValid() || target.isEmpty() || h->redirects_left <= 0)
        return false;
    // Counted down before the next request, so a chain of redirects ends even if it runs in a
    // circle.
    --h->redirects_left;
    // A relative target is resolved against the URL that answered: "../z" from "/x/y" leads to
    // "/z".
    const QString next = QString::fromUtf8(raw->url().resolved(target).toEncoded(QUrl::FullyEncoded));
    // Passing false marks the URL as coming from a redirect, whatever the first one was.
    send_media_http_get(h, next, false);
    return true;
}

void media_downloads::fail_media_reply(QPointer<handle> h, QNetworkReply* raw, int status, const QString& url,
                                      bool listed)
{
    error_info error = error_from_network_reply(client_details::read_body(raw), status, raw->error(), raw->errorString(),
                                                request_error::download_failed, error_code::nexo_download_failed());
    // A timeout before any status gets its own code and message; one after a status arrived keeps
    // the mapped error.
    if (status <= 0 && raw->error() == QNetworkReply::TimeoutError) {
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
        // The repeat starts with the URL that failed, which may be a redirect target, and keeps
        // its listed value, so the stricter rules still apply to it.
        auto repeat = [this, h, url, listed] { start_media_download(h, url, listed); };
        // On false, either no refresh applies or the one retry is used up, and the error goes to
        // the handle.
        if (d.requests.retry_after_invalid_access_token(h, spec, error, repeat))
            return;
    }
    d.fail(h, error);
}

} // namespace vel::nexo
