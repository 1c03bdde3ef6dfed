// Session refresh: one connector refresh per client and one provider refresh per
// connection at a time; later callers wait for the running one.
#include "nexo_client.h"
#include "nexo_client_details.h"
#include "nexo_session_refresh.h"
#include "nexo_error_code.h"
#include "nexo_log.h"
#include "nexo_token.h"
#include "nexo_tr.h"

#include "vel/net/network_request.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>

namespace vel::nexo {

namespace {

// Both kinds of refresh use this path; their requests differ only in the refresh token they carry.
const QString refresh_path = QStringLiteral("/auth/refreshToken");

struct reply_parts {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString error_text;
};

// deleteLater acts only once control is back in the event loop, so raw can still be read here.
reply_parts read_reply(network_request::Reply* reply, QNetworkReply* raw)
{
    reply->deleteLater();
    return {raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), client_details::read_body(raw), raw->error(),
            raw->errorString()};
}

// Transport failures, 429 and 5xx never cost a session.
bool is_definite_rejection(const error_info& e)
{
    // Not enough alone to drop a session: the callers also ask for a 404 or a matching code. A 401
    // passes; 429, 503 and any network error do not.
    return e.kind != request_error::network && e.http_status != 429 && e.http_status < 500;
}

error_info forgotten_refresh_error()
{
    return make_error(request_error::nexo_session, error_code::nexo_refresh_failed(),
                      tr_client("The Nexo session changed during the refresh."), 0, QStringLiteral("nexo"));
}

error_info provider_refresh_token_missing_error()
{
    return make_error(request_error::provider_session, error_code::provider_refresh_token_missing(),
                      tr_client("No provider refresh token. Call login_provider again."), 0, QStringLiteral("nexo"));
}

} // namespace

// Calls back at once with true unless the request needs the connector's session and that session
// is stale.
void session_refresh::refresh_nexo_session_if_stale(const request_spec& spec, refresh_callback callback)
{
    if (spec.nexo_auth && nexo_access_stale())
        refresh_nexo_session(std::move(callback));
    else
        callback(true, error_info{}, QByteArray());
}

bool session_refresh::nexo_access_stale() const
{
    const QDateTime& expiry = d.nexo_session.access_expires_at;
    // An unknown expiry counts as fresh, so the token is used until the server turns it down.
    if (!expiry.isValid())
        return false;
    // One minute early, so that a request does not set out with a token about to expire: an expiry
    // of 13:00:00 is stale from 12:59:00 on.
    return QDateTime::currentDateTimeUtc() >= expiry.addSecs(-60);
}

// A token absent from the reply leaves the held one in place. The expiry comes last because it may
// be read from the access token just stored.
void session_refresh::store_nexo_session(const QJsonObject& reply)
{
    const QString access = reply.value(QLatin1String("access_token")).toString();
    const QString refresh = reply.value(QLatin1String("refresh_token")).toString();
    if (!access.isEmpty())
        d.nexo_session.access_token = access;
    if (!refresh.isEmpty())
        d.nexo_session.refresh_token = refresh;
    // 3600 at 12:00 gives 13:00. Missing, not a number or below 1, it yields to the token's "exp"
    // claim; without that the expiry is invalid, which nexo_access_stale takes as fresh.
    const int expires_in = reply.value(QLatin1String("expires_in")).toInt(0);
    d.nexo_session.access_expires_at = expires_in >= 1 ? QDateTime::currentDateTimeUtc().addSecs(expires_in)
                                                     : token_expiry(d.nexo_session.access_token);
}

// Starts a refresh or joins the running one. Without a refresh token it drops the session and
// calls back before returning, so callers must allow for that.
void session_refresh::refresh_nexo_session(refresh_callback callback)
{
    if (d.nexo_session.refresh_token.isEmpty()) {
        drop_nexo_session();
        callback(false,
                 make_error(request_error::nexo_session, error_code::nexo_refresh_token_missing(),
                            tr_client("No Nexo refresh token. Run the token exchange again."), 0,
                            QStringLiteral("nexo")),
                 QByteArray());
        return;
    }
    if (nexo_refresh_running) {
        nexo_refresh_waiters.append(std::move(callback));
        return;
    }
    nexo_refresh_running = true;
    // Compared when the reply comes; forget_nexo_refresh may have raised the counter by then.
    const int generation = refresh_generation;
    request_spec spec;
    spec.path = refresh_path;
    // The connector's own refresh token travels in the provider_token field, just as a
    // connection's does.
    spec.provider_token = d.nexo_session.refresh_token;
    spec.timeout_ms = refresh_timeout_ms;
    spec.retries = 5;
    network_request::Reply* reply = d.make_json_api_request_reply(spec);
    QObject::connect(reply, &network_request::Reply::finished, &d,
            [this, generation, callback](network_request::Reply* r, QNetworkReply* raw) {
                on_nexo_refresh_reply(generation, callback, r, raw);
            });
}

// Failures that may pass keep the old tokens for a later attempt; a definite rejection, or a
// successful reply without an access token, ends the session.
void session_refresh::on_nexo_refresh_reply(int generation, const refresh_callback& callback,
                                           network_request::Reply* reply, QNetworkReply* raw)
{
    const reply_parts parts = read_reply(reply, raw);
    // A forgotten refresh must touch neither session, flag nor waiters, which may by now belong to
    // a newer one. Only its starter is still owed an answer.
    if (generation != refresh_generation) {
        callback(false, forgotten_refresh_error(), parts.body);
        return;
    }
    if (parts.error != QNetworkReply::NoError) {
        const error_info error = error_from_network_reply(parts.body, parts.status, parts.error, parts.error_text,
                                                          request_error::nexo_session,
                                                          error_code::nexo_refresh_failed());
        qCWarning(nexo_log, "Nexo session refresh failed: %s (%s, HTTP %d).", error.message.toUtf8().constData(),
                  error.code.toUtf8().constData(), parts.status);
        // 401 with nexo_access_token_invalid ends the session, and so does a plain 404; 403 with
        // some other code does not, nor does 503 with any code.
        const bool rejected = error.http_status == 404 || error.code == error_code::nexo_access_token_invalid()
                           || error.code == error_code::provider_access_token_invalid();
        if (is_definite_rejection(error) && rejected)
            drop_nexo_session();
        finish_nexo_refresh(false, error, parts.body, callback);
        return;
    }
    const QJsonObject object = QJsonDocument::fromJson(parts.body).object();
    if (object.value(QLatin1String("access_token")).toString().isEmpty()) {
        qCWarning(nexo_log, "Nexo session refresh returned no access_token.");
        const error_info error =
            make_error(request_error::nexo_session, error_code::nexo_invalid_response(),
                       tr_client("Nexo session refresh returned no access_token."), 0, QStringLiteral("nexo"));
        drop_nexo_session();
        finish_nexo_refresh(false, error, parts.body, callback);
        return;
    }
    // Tokens first, then the signal, then the callers, so that listeners and callbacks find the
    // new session in place.
    store_nexo_session(object);
    emit d.owner->nexo_session_changed();
    finish_nexo_refresh(true, error_info{}, parts.body, callback);
}

void session_refresh::finish_nexo_refresh(bool ok, const error_info& error, const QByteArray& body,
                                         const refresh_callback& callback)
{
    // Flag and list are reset before any callback runs, so a callback may start a new refresh; its
    // waiters then go into a fresh list, not the one being walked.
    nexo_refresh_running = false;
    const QList<refresh_callback> waiters = std::exchange(nexo_refresh_waiters, {});
    callback(ok, error, body);
    for (const refresh_callback& waiter : waiters)
        waiter(ok, error, body);
}

void session_refresh::forget_nexo_refresh()
{
    // The raised counter voids the request under way, and the cleared flag lets a new refresh
    // start without waiting for the old reply. The starter is answered when that reply arrives,
    // the waiters from here.
    ++refresh_generation;
    if (!nexo_refresh_running)
        return;
    nexo_refresh_running = false;
    const QList<refresh_callback> waiters = std::exchange(nexo_refresh_waiters, {});
    // Deferred to the event loop, so that no waiter runs inside the caller of this method.
    QTimer::singleShot(0, &d, [waiters] {
        for (const refresh_callback& waiter : waiters)
            waiter(false, forgotten_refresh_error(), QByteArray());
    });
}

void session_refresh::drop_nexo_session()
{
    if (d.destroying)
        return;
    // Cleared before the signals, so that their handlers see no session.
    d.nexo_session = stored_session{};
    emit d.owner->nexo_session_changed();
    emit d.owner->nexo_reauth_required();
}

// Two stages under one running mark: a stale connector session is renewed first, then the
// connection's own request goes out. Once the mark is set, each path must end in
// complete_provider_refresh, or later callers would wait for good.
void session_refresh::refresh_provider_session(const QString& connection_id, refresh_callback callback)
{
    // An unknown id reads as an empty token too; drop_connection then does nothing and only the
    // callback hears of it.
    if (d.connections.value(connection_id).refresh_token.isEmpty()) {
        drop_connection(connection_id);
        callback(false, provider_refresh_token_missing_error(), QByteArray());
        return;
    }
    if (provider_refreshes_running.contains(connection_id)) {
        provider_refresh_waiters[connection_id].append(std::move(callback));
        return;
    }
    provider_refreshes_running.insert(connection_id);
    if (!nexo_access_stale()) {
        send_provider_refresh_request(connection_id, std::move(callback), false);
        return;
    }
    // A failed connector refresh passes its error on but leaves the connection in place, since the
    // connection's own token was not tried.
    refresh_nexo_session([this, connection_id, callback](bool ok, const error_info& error, const QByteArray& body) {
        if (ok)
            send_provider_refresh_request(connection_id, callback, false);
        else
            complete_provider_refresh(connection_id, false, error, body, callback);
    });
}

void session_refresh::send_provider_refresh_request(const QString& connection_id, refresh_callback callback,
                                                   bool retried)
{
    // Read again here, because the connection may have changed or gone while a connector refresh
    // was awaited.
    const QString refresh_token = d.connections.value(connection_id).refresh_token;
    if (refresh_token.isEmpty()) {
        drop_connection(connection_id);
        complete_provider_refresh(connection_id, false, provider_refresh_token_missing_error(), QByteArray(),
                                  callback);
        return;
    }
    request_spec spec;
    spec.path = refresh_path;
    spec.provider_token = refresh_token;
    spec.timeout_ms = refresh_timeout_ms;
    spec.retries = 5;
    network_request::Reply* reply = d.make_json_api_request_reply(spec);
    QObject::connect(reply, &network_request::Reply::finished, &d,
            [this, connection_id, callback, retried](network_request::Reply* r, QNetworkReply* raw) {
                on_provider_refresh_reply(connection_id, callback, retried, r, raw);
            });
}

void session_refresh::on_provider_refresh_reply(const QString& connection_id, const refresh_callback& callback,
                                               bool retried, network_request::Reply* reply, QNetworkReply* raw)
{
    const reply_parts parts = read_reply(reply, raw);
    if (parts.error != QNetworkReply::NoError) {
        const error_info error = error_from_network_reply(parts.body, parts.status, parts.error, parts.error_text,
                                                          request_error::provider_session,
                                                          error_code::nexo_provider_refresh_failed());
        qCWarning(nexo_log, "Connection refresh failed for %s: %s (%s, HTTP %d).", connection_id.toUtf8().constData(),
                  error.message.toUtf8().constData(), error.code.toUtf8().constData(), parts.status);
        // The connector's token was turned down, not the connection's, so renew that one and send
        // again. retried stops a second round, and the running mark stays set so that further
        // callers keep waiting.
        if (error.code == error_code::nexo_access_token_invalid() && !retried) {
            refresh_nexo_session([this, connection_id, callback](bool ok, const error_info& e, const QByteArray& b) {
                if (ok)
                    send_provider_refresh_request(connection_id, callback, true);
                else
                    complete_provider_refresh(connection_id, false, e, b, callback);
            });
            return;
        }
        const bool rejected = error.http_status == 404 || error.code == error_code::provider_access_token_invalid()
                           || error.code == error_code::integration_auth_failed();
        // nexo_access_token_invalid is left out because it speaks of the connector's session: even
        // with a 404 it must not cost the connection.
        if (is_definite_rejection(error) && error.code != error_code::nexo_access_token_invalid() && rejected)
            drop_connection(connection_id);
        complete_provider_refresh(connection_id, false, error, parts.body, callback);
        return;
    }
    const QJsonObject object = QJsonDocument::fromJson(parts.body).object();
    const QString access = object.value(QLatin1String("access_token")).toString();
    // Unlike in the connector's refresh, this fails the call but keeps the connection and its old
    // tokens.
    if (access.isEmpty()) {
        qCWarning(nexo_log, "Connection refresh for %s returned no access_token.", connection_id.toUtf8().constData());
        complete_provider_refresh(connection_id, false,
                                  make_error(request_error::provider_session, error_code::nexo_invalid_response(),
                                             tr_client("Provider session refresh returned no access_token."), 0,
                                             QStringLiteral("nexo")),
                                  parts.body, callback);
        return;
    }
    // The connection may have been removed while the request was out; the new tokens are then
    // discarded instead of bringing it back.
    const auto it = d.connections.find(connection_id);
    if (it == d.connections.end()) {
        complete_provider_refresh(connection_id, false, provider_refresh_token_missing_error(), parts.body,
                                  callback);
        return;
    }
    it->access_token = access;
    const QString refresh = object.value(QLatin1String("refresh_token")).toString();
    if (!refresh.isEmpty())
        it->refresh_token = refresh;
    // Invalid means unknown here; the old expiry belonged to the token just replaced.
    it->access_expires_at = QDateTime();
    // Copied before the signal, whose handlers may change the connections and leave the iterator
    // dangling.
    const QString provider = it->provider_id;
    emit d.owner->provider_session_changed(provider);
    complete_provider_refresh(connection_id, true, error_info{}, parts.body, callback);
}

void session_refresh::complete_provider_refresh(const QString& connection_id, bool ok, const error_info& error,
                                               const QByteArray& body, refresh_callback callback)
{
    // Mark and waiters go first, so that a callback can start another refresh of this connection.
    provider_refreshes_running.remove(connection_id);
    const QList<refresh_callback> waiters = provider_refresh_waiters.take(connection_id);
    callback(ok, error, body);
    for (const refresh_callback& waiter : waiters)
        waiter(ok, error, body);
}

void session_refresh::drop_connection(const QString& connection_id)
{
    if (d.destroying)
        return;
    const auto it = d.connections.find(connection_id);
    // An id already gone sends no signals, so dropping a connection twice asks for one new
    // sign-in, not two.
    if (it == d.connections.end())
        return;
    const QString provider = it->provider_id;
    d.connections.erase(it);
    if (!provider.isEmpty())
        emit d.owner->provider_session_changed(provider);
    emit d.owner->provider_reauth_required(connection_id);
}

} // namespace vel::nexo
