// Browser logins: the service names a page for the browser, the client polls until it hands out tokens.
#include "nexo_client.h"
#include "nexo_client_details.h"
#include "nexo_error_code.h"
#include "nexo_log.h"
#include "nexo_tr.h"

#include "vel/net/network_request.h"
#include "vel/system/open_web_url.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

namespace vel::nexo {

namespace {

// Selects the texts and the failure code; otherwise both logins run through the same start and
// poll helpers.
enum class flow { nexo, provider };

// The first four are shown to the user through tr_client, and refused takes the HTTP status as %1.
// The last is a printf format for the log and needs %s and then %d, in the order on_poll_reply
// passes them.
struct flow_texts
{
    const char* refused;
    const char* no_state;
    const char* timed_out;
    const char* not_completed;
    const char* interrupted;
};

// The tables hold untranslated text: QT_TRANSLATE_NOOP only marks it for extraction. tr_client
// translates on each use, so the static tables do not fix a language.
const flow_texts& texts(flow f)
{
    static const flow_texts nexo{
        QT_TRANSLATE_NOOP("vel::nexo::client", "Nexo login was refused (HTTP %1)."),
        QT_TRANSLATE_NOOP("vel::nexo::client", "Nexo login returned no state to poll."),
        QT_TRANSLATE_NOOP("vel::nexo::client", "Nexo login timed out."),
        QT_TRANSLATE_NOOP("vel::nexo::client", "Nexo login did not complete."),
        "Nexo login poll interrupted (%s, HTTP %d), retrying."};
    static const flow_texts provider{
        QT_TRANSLATE_NOOP("vel::nexo::client", "Provider login was refused (HTTP %1)."),
        QT_TRANSLATE_NOOP("vel::nexo::client", "Provider login returned no state to poll."),
        QT_TRANSLATE_NOOP("vel::nexo::client", "Provider login timed out."),
        QT_TRANSLATE_NOOP("vel::nexo::client", "Provider login did not complete."),
        "Provider login poll interrupted (%s, HTTP %d), retrying."};
    return f == flow::nexo ? nexo : provider;
}

const QString& failed_code(flow f)
{
    return f == flow::nexo ? error_code::nexo_login_failed() : error_code::nexo_provider_login_failed();
}

// The default status 0 means no HTTP status belongs to the error; client_details::fail then leaves
// the handle's recorded status alone.
error_info login_error(request_error kind, const QString& code, const QString& message, int status = 0)
{
    return make_error(kind, code, message, status, QStringLiteral("nexo"));
}

error_info timeout_error(flow f)
{
    return login_error(request_error::network, error_code::nexo_login_timeout(),
                       tr_client(texts(f).timed_out));
}

// Both times are in UTC, so a change of time zone or daylight saving does not move the deadline.
// The exact deadline still counts as in time.
bool past(const QDateTime& deadline)
{
    return QDateTime::currentDateTimeUtc() > deadline;
}

// The login state in a poll URL lets anyone fetch the tokens: keep it out of the log.
QString error_text_without_query(QNetworkReply* raw)
{
    QString text = raw->errorString();
    // The error text may quote the address in encoded or readable form, so both spellings are
    // replaced by the same address without its query.
    for (auto format : {QUrl::FullyEncoded, QUrl::PrettyDecoded})
        text.replace(raw->url().toString(format), raw->url().toString(format | QUrl::RemoveQuery));
    return text;
}

using state_callback = std::function<void(const QString& state)>;
using error_offer = std::function<bool(const error_info& error)>;

// Reads a login start reply; polls or fails the handle. offer_retry may take a
// failure over (a rejected connector token) and then owns the handle's next step.
void on_start_reply(client_details& d, const QPointer<handle>& h, network_request::Reply* reply, QNetworkReply* raw,
                    flow f, const QString& provider, const error_offer& offer_retry, const state_callback& poll)
{
    // Scheduled first so that each early return below still frees the reply. Deletion waits for
    // the event loop, so raw can be read until this function ends.
    reply->deleteLater();
    if (!handle_is_active(h))
        return;
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    h->http_status = status;
    // make_http_reply follows no redirects, so a 3xx arrives here and counts as a refusal. The
    // reason is taken from the target's query: "error=denied" gives the message "denied", and
    // without that item a 302 gives the general text with 302 in it.
    if (status >= 300 && status <= 399) {
        const QUrl location = raw->header(QNetworkRequest::LocationHeader).toUrl();
        QString message = QUrlQuery(location).queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
        if (message.isEmpty())
            message = tr_client(texts(f).refused).arg(status);
        d.fail(h, login_error(request_error::api, failed_code(f), message, status));
        return;
    }
    const QByteArray body = client_details::read_body(raw);
    if (raw->error() != QNetworkReply::NoError || status >= 400) {
        const error_info error = error_from_network_reply(body, status, raw->error(), raw->errorString(),
                                                          request_error::api, failed_code(f));
        // The Nexo login passes an empty offer_retry, so its failures end the handle here. When an
        // offer returns true the handle must be left alone, since a new attempt now drives it.
        if (!offer_retry || !offer_retry(error))
            d.fail(h, error);
        return;
    }
    h->reply_json = QJsonDocument::fromJson(body);
    const QJsonObject object = h->reply_json.object();
    h->login_url = QUrl(object.value(QLatin1String("redirect_uri")).toString());
    h->login_state = object.value(QLatin1String("state")).toString();
    // Without a state there is nothing to ask the service about, so waiting would only run into
    // the deadline.
    if (h->login_state.isEmpty()) {
        d.fail(h, login_error(request_error::api, error_code::nexo_invalid_response(),
                              tr_client(texts(f).no_state)));
        return;
    }
    if (!h->login_url.isEmpty() && !vel::is_openable_web_url(h->login_url)) {
        // Only a web page may be handed to the browser, never another kind of link.
        qCWarning(nexo_log, "Login page with scheme \"%s\" refused.", qUtf8Printable(h->login_url.scheme()));
        d.fail(h, login_error(request_error::api, error_code::nexo_invalid_response(),
                              tr_client("The login page is not an https address.")));
        return;
    }
    // An empty address is no failure: no page is announced, but polling still starts.
    if (!h->login_url.isEmpty())
        emit d.owner->login_redirect(provider, h->login_url);
    // Slots connected directly to login_redirect run inside the emit and may end the handle, so it
    // is checked again before polling.
    if (handle_is_active(h))
        poll(h->login_state);
}

using tokens_callback = std::function<void(const QJsonObject& reply)>;

// Sorts a poll reply into four cases: interrupted, refused, completed, or still waiting for the
// user. Interrupted and waiting both lead to poll_again after login_poll_ms; the others leave the
// loop.
void on_poll_reply(client_details& d, const QPointer<handle>& h, network_request::Reply* reply,
                   QNetworkReply* raw, flow f, const QDateTime& deadline, const tokens_callback& on_tokens,
                   const std::function<void()>& poll_again)
{
    const QByteArray body = client_details::read_body(raw);
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    if (!handle_is_active(h))
        return;
    h->http_status = status;
    // Status 0 (no answer), a 503, or a 200 that broke off midway count as passing trouble. A 404
    // also sets a network error in Qt but is a real answer, so the status limit of 400 sends it to
    // the refusal below.
    const bool interrupted =
        status <= 0 || status >= 500 || (status < 400 && raw->error() != QNetworkReply::NoError);
    if (interrupted) {
        // Checked here as well as in send_poll, so a broken poll after the deadline ends the login
        // at once instead of after one more wait.
        if (past(deadline)) {
            d.fail(h, timeout_error(f));
            return;
        }
        qCWarning(nexo_log, texts(f).interrupted, qUtf8Printable(error_text_without_query(raw)), status);
        // The owner is the timer's context object, so the callback does not fire once the client
        // is destroyed.
        QTimer::singleShot(d.login_poll_ms, d.owner, poll_again);
        return;
    }
    if (status >= 400) {
        d.fail(h, error_from_network_reply(body, status, raw->error(), raw->errorString(), request_error::api,
                                           failed_code(f)));
        return;
    }
    h->reply_json = QJsonDocument::fromJson(body);
    const QJsonObject object = h->reply_json.object();
    // A reply with a status below 400 can still report failure in its body. If no message can be
    // read from it, the general text for this login is used.
    if (object.contains(QLatin1String("error"))) {
        QString message = parse_error_body(body, status).message;
        if (message.isEmpty())
            message = tr_client(texts(f).not_completed);
        d.fail(h, login_error(request_error::api, failed_code(f), message, status));
        return;
    }
    // Only a non-empty access token completes the login.
    if (!object.value(QLatin1String("access_token")).toString().isEmpty()) {
        on_tokens(object);
        return;
    }
    // Neither an error nor a token: the login is not finished yet. A body that is not JSON ends up
    // here too, and the deadline check in send_poll keeps this from going on forever.
    QTimer::singleShot(d.login_poll_ms, d.owner, poll_again);
}

// Sends one poll. The checks come first because the handle may have ended or the deadline passed
// during the wait. With the defaults of 1500 ms between polls and 300000 ms in all, that makes at
// most about 200 polls, fewer as the requests take time themselves.
void send_poll(client_details& d, const QPointer<handle>& h, flow f, const QString& state,
               const QDateTime& deadline, const tokens_callback& on_tokens,
               const std::function<void()>& poll_again)
{
    if (!handle_is_active(h))
        return;
    if (past(deadline)) {
        d.fail(h, timeout_error(f));
        return;
    }
    request_spec spec;
    spec.path = QStringLiteral("/auth/login");
    spec.query.add(QStringLiteral("state"), state);
    spec.query.add(QStringLiteral("polling"), QStringLiteral("true"));
    // The state identifies the login, so no stored Nexo token is sent along.
    spec.nexo_auth = false;
    spec.timeout_ms = 30000;
    spec.retries = 5;
    network_request::Reply* reply = d.make_json_api_request_reply(spec);
    // d is the connection's context as well as a captured reference, so the lambda cannot be
    // called after d is gone.
    QObject::connect(
        reply, &network_request::Reply::finished, &d,
        [&d, h, f, deadline, on_tokens, poll_again](network_request::Reply* r, QNetworkReply* raw) {
            on_poll_reply(d, h, r, raw, f, deadline, on_tokens, poll_again);
        });
}

// Called once, when the start reply has delivered a state. The result is handed from poll to poll,
// so repeated polls do not extend the time.
QDateTime deadline_from_now(const client_details& d)
{
    return QDateTime::currentDateTimeUtc().addMSecs(d.login_deadline_ms);
}

} // namespace

QPointer<handle> client::login_nexo(const QString& base_url, const QString& identity_provider)
{
    return start_request(
        [this, base_url, identity_provider](handle* h) { send_nexo_login(h, base_url, identity_provider); });
}

void client::send_nexo_login(QPointer<handle> h, const QString& base_url, const QString& identity_provider)
{
    if (!handle_is_active(h))
        return;
    // Must come before api_url below, which reads the stored base address.
    set_base_url(base_url);
    query_items query;
    query.add(QStringLiteral("polling"), QStringLiteral("true"));
    if (!identity_provider.isEmpty())
        query.add(QStringLiteral("idp"), identity_provider);
    request_spec spec;
    // This spec is never sent; it only tells auth_headers to leave out the token of an earlier
    // session.
    spec.nexo_auth = false;
    network_request::Reply* reply = d->make_http_reply(
        QNetworkAccessManager::GetOperation, d->api_url(QStringLiteral("/auth/login/nexo"), query),
        QByteArray(), QStringLiteral("application/json"), d->auth_headers(spec), d->login_start_timeout_ms);
    connect(reply, &network_request::Reply::finished, this, [this, h](network_request::Reply* r, QNetworkReply* raw) {
        on_start_reply(*d, h, r, raw, flow::nexo, QStringLiteral("nexo"), {},
                       [this, h](const QString& state) { poll_nexo_login(h, state, deadline_from_now(*d)); });
    });
}

// Each further poll calls this method again with the same state and deadline.
void client::poll_nexo_login(QPointer<handle> h, const QString& state, const QDateTime& deadline)
{
    // The session is stored before the handle succeeds, so whoever reacts to the finished handle
    // already finds the new tokens.
    auto on_tokens = [this, h](const QJsonObject& reply) {
        set_nexo_session(reply.value(QLatin1String("access_token")).toString(),
                         reply.value(QLatin1String("refresh_token")).toString(),
                         reply.value(QLatin1String("expires_in")).toInt());
        d->succeed(h);
    };
    send_poll(*d, h, flow::nexo, state, deadline, on_tokens,
              [this, h, state, deadline] { poll_nexo_login(h, state, deadline); });
}

// Reserves the connection before any request is sent, so the caller can read its id from the
// returned handle at once.
QPointer<handle> client::login_provider(const QString& provider_id, const QString& server_url,
                                        const QString& connection_id)
{
    QPointer<handle> h = make_handle();
    QString id = connection_id;
    // An id already in use is replaced by a new one, so this login cannot overwrite an existing
    // connection.
    if (id.isEmpty() || d->connections.contains(id))
        id = make_connection_id();
    h->login_connection_id = id;
    // The entry starts with the provider and server only; its tokens stay empty until
    // poll_provider_login fills them in.
    d->connections.insert(id, stored_session{{}, {}, {}, server_url, provider_id});
    // A login that ends without a token leaves no connection behind.
    QPointer<client> self = this;
    // On success the token is stored before the handle ends, so the hook finds it and keeps the
    // entry. The client is held through a QPointer because the hook may run after it is gone.
    h->finish_hook = [self, id] {
        if (self && self->get_connection_access_token(id).isEmpty())
            self->remove_connection(id);
    };
    defer_handle(h, [this, h, provider_id, server_url] {
        if (require_nexo_session(h))
            send_provider_login(h, provider_id, server_url);
    });
    return h;
}

// Starting a provider login needs a valid Nexo token, so a stale session is refreshed first and
// the request goes out from the callback. auth_headers is called there too and so picks up the
// refreshed token.
void client::send_provider_login(QPointer<handle> h, const QString& provider_id, const QString& server_url)
{
    request_spec spec;
    spec.method = "GET";
    d->refresh.refresh_nexo_session_if_stale(spec, [this, h, spec, provider_id,
                                            server_url](bool ok, const error_info& error, const QByteArray&) {
        // The handle may have ended while the refresh was under way.
        if (!handle_is_active(h))
            return;
        if (!ok) {
            d->fail(h, error);
            return;
        }
        query_items query;
        query.add(QStringLiteral("provider"), provider_id);
        query.add(QStringLiteral("polling"), QStringLiteral("true"));
        if (!server_url.isEmpty())
            query.add(QStringLiteral("serverUrl"), server_url);
        network_request::Reply* reply = d->make_http_reply(
            QNetworkAccessManager::PostOperation, d->api_url(QStringLiteral("/auth/login"), query),
            QByteArrayLiteral("{}"), QStringLiteral("application/json"), d->auth_headers(spec),
            d->login_start_timeout_ms);
        connect(reply, &network_request::Reply::finished, this, [this, h, spec, provider_id,
                                                                  server_url](network_request::Reply* r,
                                                                              QNetworkReply* raw) {
            // If the service rejects the access token, the retry runs this whole method again, so
            // URL and headers are built anew with the token held by then.
            auto offer_retry = [this, h, spec, provider_id, server_url](const error_info& e) {
                return d->requests.retry_after_invalid_access_token(h, spec, e, [this, h, provider_id, server_url] {
                    send_provider_login(h, provider_id, server_url);
                });
            };
            on_start_reply(*d, h, r, raw, flow::provider, provider_id, offer_retry,
                           [this, h, provider_id, server_url](const QString& state) {
                               // The deadline starts when the state arrives, so time spent on a
                               // refresh or a retried start does not count against the user.
                               poll_provider_login(h, provider_id, state, deadline_from_now(*d), server_url);
                           });
        });
    });
}

void client::poll_provider_login(QPointer<handle> h, const QString& provider_id, const QString& state,
                                 const QDateTime& deadline, const QString& server_url)
{
    auto on_tokens = [this, h, provider_id, server_url](const QJsonObject& reply) {
        // The index operator creates the entry again if the connection was removed during the
        // login, which is why provider and server are written once more.
        stored_session& entry = d->connections[h->login_connection_id];
        entry.provider_id = provider_id;
        entry.access_token = reply.value(QLatin1String("access_token")).toString();
        const QString refresh = reply.value(QLatin1String("refresh_token")).toString();
        // A reply without a refresh token keeps the one already stored.
        if (!refresh.isEmpty())
            entry.refresh_token = refresh;
        if (!server_url.isEmpty())
            entry.server_url = server_url;
        // Emitted after the entry is filled, so a slot that looks up the connection sees the new
        // token, and before the handle is ended.
        emit provider_session_changed(provider_id);
        d->succeed(h);
    };
    send_poll(*d, h, flow::provider, state, deadline, on_tokens,
              [this, h, provider_id, state, deadline, server_url] {
                  poll_provider_login(h, provider_id, state, deadline, server_url);
              });
}

} // namespace vel::nexo
