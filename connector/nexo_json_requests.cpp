// The JSON request path: stale-token check, send, reply mapping and the retry after a rejected token.
#include "nexo_client.h"
#include "nexo_client_details.h"
#include "nexo_json_requests.h"
#include "nexo_session_refresh.h"
#include "nexo_error_code.h"
#include "nexo_tr.h"

#include "vel/net/network_request.h"

#include <QJsonDocument>
#include <QNetworkReply>

namespace vel::nexo {

namespace {

// The two codes that lead retry_after_invalid_access_token to the provider session; with other
// codes that session is left alone.
bool is_provider_rejection(const QString& code)
{
    return code == error_code::provider_access_token_invalid() || code == error_code::integration_auth_failed();
}

} // namespace

// The send runs in the callback of the session check, so spec and on_success are captured by value
// and outlive the caller's copies.
void json_requests::send_json_api_request(QPointer<handle> h, const request_spec& spec, success_callback on_success)
{
    if (!handle_is_active(h))
        return;
    d.refresh.refresh_nexo_session_if_stale(spec, [this, h, spec, on_success](bool ok, const error_info& error,
                                                                    const QByteArray&) {
        // The handle may have ended while the session check ran, so it is tested again before use.
        if (!handle_is_active(h))
            return;
        if (ok)
            send_json_api_request_now(h, spec, on_success);
        else
            d.fail(h, error);
    });
}

// Sends without the session check. The retry path enters here directly, since it has just
// refreshed a session.
void json_requests::send_json_api_request_now(QPointer<handle> h, const request_spec& spec,
                                               success_callback on_success)
{
    if (!handle_is_active(h))
        return;
    network_request::Reply* reply = d.make_json_api_request_reply(spec);
    QObject::connect(reply, &network_request::Reply::progress, &d, [h](qint64 received, qint64 total) {
        if (handle_is_active(h))
            emit h->progress(h, received, total);
    });
    QObject::connect(reply, &network_request::Reply::finished, &d,
            [this, h, spec, on_success](network_request::Reply* r, QNetworkReply* raw) {
                on_json_reply(h, spec, on_success, r, raw);
            });
}

void json_requests::on_json_reply(QPointer<handle> h, const request_spec& spec, const success_callback& on_success,
                                   network_request::Reply* reply, QNetworkReply* raw)
{
    // Stands before the early return, so the reply is released even when its handle has ended.
    // Deletion waits for the event loop.
    reply->deleteLater();
    if (!handle_is_active(h))
        return;
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    h->http_status = status;
    // A redirect counts as an error here, while media downloads follow it. The test precedes the
    // raw->error() check because a 3xx answer need not set an error, and its body would then pass
    // as a reply.
    if (status >= 300 && status <= 399) {
        d.fail(h, make_error(request_error::network, error_code::nexo_unexpected_redirect(),
                           tr_client("Request was redirected (HTTP %1).").arg(status), status,
                           QStringLiteral("nexo")));
        return;
    }
    const QByteArray body = client_details::read_body(raw);
    if (raw->error() != QNetworkReply::NoError) {
        // An edit that Qt could not send again after a dropped connection reads as the drop it was.
        const bool dropped = network_manager::is_unrepeated_edit(raw);
        const error_info error = error_from_network_reply(
            body, status, dropped ? QNetworkReply::RemoteHostClosedError : raw->error(),
            dropped ? tr_client("The connection closed before the service answered.") : raw->errorString(),
            request_error::api, QString());
        auto retry = [this, h, spec, on_success] { send_json_api_request_now(h, spec, on_success); };
        // True means the retry path now decides the outcome, so failing the handle here as well
        // would end it too early.
        if (!retry_after_invalid_access_token(h, spec, error, retry))
            d.fail(h, error);
        return;
    }
    // Set before on_success, which may read it. A body that is not JSON gives a null document, not
    // a failure.
    h->reply_json = QJsonDocument::fromJson(body);
    on_success(body);
    // on_success may have destroyed or finished the handle, or left a further page pending; the
    // request ends here only if none of these is so.
    if (h && !h->finished && !h->next_page_pending)
        d.owner->finish(h);
}

// Turns the result of a refresh into either the retry or the failure of the handle, reported with
// the refresh's own error.
refresh_callback json_requests::retry_continuation(QPointer<handle> h, std::function<void()> retry)
{
    return [this, h, retry = std::move(retry)](bool ok, const error_info& error, const QByteArray&) {
        if (!handle_is_active(h))
            return;
        if (ok)
            retry();
        else
            d.fail(h, error);
    };
}

// Returns true when a refresh was started and retry will follow, false when the caller must fail
// the handle. For a provider token, the first rejection refreshes and repeats; a second one finds
// the flag set, drops the connection and returns false.
bool json_requests::retry_after_invalid_access_token(QPointer<handle> h, const request_spec& spec,
                                                      const error_info& error, std::function<void()> retry)
{
    if (!h)
        return false;
    if (error.code == error_code::nexo_access_token_invalid() && spec.nexo_auth && !h->retried_after_nexo_refresh) {
        // Set before the refresh starts, so a repeated request that is rejected again cannot loop.
        h->retried_after_nexo_refresh = true;
        d.refresh.refresh_nexo_session(retry_continuation(h, std::move(retry)));
        return true;
    }
    // Without a connection id there is no provider session to refresh or drop.
    if (!is_provider_rejection(error.code) || spec.connection_id.isEmpty())
        return false;
    if (!h->retried_after_provider_refresh) {
        h->retried_after_provider_refresh = true;
        d.refresh.refresh_provider_session(spec.connection_id, retry_continuation(h, std::move(retry)));
        return true;
    }
    d.refresh.drop_connection(spec.connection_id);
    return false;
}

} // namespace vel::nexo
