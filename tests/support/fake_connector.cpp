/*
 * Plays a connector service over a local HTTP server, with one connector session and a number of
 * provider sessions. A request is stripped of the API prefix and goes to answer, which tries
 * scripted replies, then the token refresh, then the registered endpoints with their authorization
 * check. The refresh changes the same session fields that this check reads, so a renewed token
 * counts from the next request on. Tests read and set these fields directly.
 */
#include "fake_connector.h"

#include <QJsonDocument>
#include <QRandomGenerator>

namespace bl::test {

namespace {

const QString prefix = QStringLiteral("/api/v1");

int next_serial()
{
    static int serial = 0;
    return ++serial;
}

QByteArray base64url(const QByteArray& bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Builds header, payload and a fixed third part joined by dots. Nothing here checks the signature;
// a token is accepted by comparing it with the stored one and reading its expiry.
QString token_with(const QJsonObject& payload)
{
    const QByteArray head = base64url(R"({"alg":"none","typ":"JWT"})");
    const QByteArray body = base64url(QJsonDocument(payload).toJson(QJsonDocument::Compact));
    return QString::fromLatin1(head + '.' + body + ".sig");
}

QString bearer(const recorded_request& request, const QByteArray& header)
{
    const QByteArray value = request.header(header);
    // "Bearer abc" gives "abc", the scheme and its space being seven characters. A missing header
    // or another scheme gives an empty string, which the callers must not take for a match.
    return value.startsWith("Bearer ") ? QString::fromUtf8(value.mid(7)) : QString();
}

// A string without a payload part, or a payload without "exp", never expires, so tests may use
// plain strings as tokens. A token whose "exp" equals the current second has already expired.
bool expired(const QString& token)
{
    const QStringList parts = token.split('.');
    if (parts.size() < 2)
        return false;
    const QJsonObject payload =
        QJsonDocument::fromJson(QByteArray::fromBase64(parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding)).object();
    return payload.contains("exp") && payload.value("exp").toInteger() <= QDateTime::currentSecsSinceEpoch();
}

} // namespace

fake_connector::fake_connector(QObject* parent) : QObject(parent)
{
    http.set_fallback([this](const recorded_request& request) { return answer(request); });
    refreshed_expiry = QDateTime::currentDateTimeUtc().addSecs(3600);
}

fake_http_server& fake_connector::server()
{
    return http;
}

bool fake_connector::is_listening() const
{
    return http.is_listening();
}

QString fake_connector::base_url() const
{
    return http.base_url() + prefix;
}

QString fake_connector::make_token(const QDateTime& expiry)
{
    // The serial makes two tokens with the same expiry differ, which a client test needs to tell a
    // renewed token from the old one.
    return token_with({{"exp", expiry.toSecsSinceEpoch()}, {"jti", run_tag() + '-' + QString::number(next_serial())}});
}

QString fake_connector::make_token_without_expiry()
{
    return token_with({{"jti", run_tag() + '-' + QString::number(next_serial())}});
}

QString fake_connector::run_tag()
{
    static const QString tag = QString::number(QRandomGenerator::global()->generate(), 16);
    return tag;
}

void fake_connector::issue_session(const QDateTime& access_expiry)
{
    // Only one pair is stored, so the former access and refresh tokens stop working at once.
    access_token = make_token(access_expiry);
    refresh_token = QStringLiteral("nexo-refresh-%1-%2").arg(run_tag()).arg(next_serial());
}

void fake_connector::add_provider_session(const QString& access, const QString& refresh)
{
    provider_sessions.insert(access, refresh);
}

void fake_connector::on(const QString& path, auth needed, endpoint_handler handler)
{
    endpoints.insert(path, endpoint{needed, std::move(handler)});
}

void fake_connector::serve_token_check(const QString& user, const QString& account)
{
    on(QStringLiteral("/auth/checkToken"), auth::nexo, [user, account](const recorded_request&) {
        return scripted_reply::json(QJsonObject{{"user", user}, {"account", account}});
    });
}

void fake_connector::script(const QString& path, const QList<scripted_reply>& replies)
{
    scripted[path].append(replies);
}

QList<recorded_request> fake_connector::requests_to(const QString& path) const
{
    QList<recorded_request> found;
    for (const auto& request : http.requests())
        if (matches(path, path_of(request)))
            found.append(request);
    return found;
}

int fake_connector::count(const QString& path) const
{
    return int(requests_to(path).size());
}

int fake_connector::total_count() const
{
    return http.request_count();
}

scripted_reply fake_connector::error_reply(int status, const QString& code, const QString& message)
{
    return scripted_reply::json(QJsonObject{{"error", QJsonObject{{"code", code}, {"message", message}}}}, status);
}

bool fake_connector::matches(const QString& pattern, const QString& path)
{
    if (pattern.endsWith('*'))
        return path.startsWith(pattern.chopped(1));
    return path == pattern;
}

QString fake_connector::path_of(const recorded_request& request) const
{
    const QString path = request.path();
    // "/api/v1/auth/login" becomes "/auth/login". The slash in the test keeps "/api/v10/x" from
    // passing as a path of this API; such paths come out empty.
    return path.startsWith(prefix + '/') ? path.mid(prefix.size()) : QString();
}

bool fake_connector::nexo_token_accepted(const recorded_request& request) const
{
    const QString token = bearer(request, "Authorization");
    // Before a session is issued access_token is empty, and so is the bearer of a request without
    // the header. The first test keeps these two from matching.
    return !token.isEmpty() && token == access_token && !expired(token);
}

scripted_reply fake_connector::answer(const recorded_request& request)
{
    const QString path = path_of(request);
    // Scripts come before everything else, so a test can also script "/auth/refreshToken" or a
    // path that has no endpoint.
    for (auto queue = scripted.begin(); queue != scripted.end(); ++queue)
        if (matches(queue.key(), path) && !queue->isEmpty())
            return queue->takeFirst();
    if (path == QLatin1String("/auth/refreshToken"))
        return refresh(request);
    auto it = endpoints.constFind(path);
    if (it == endpoints.constEnd()) { // the longest matching prefix wins
        for (auto e = endpoints.constBegin(); e != endpoints.constEnd(); ++e)
            if (e.key().endsWith('*') && matches(e.key(), path) &&
                (it == endpoints.constEnd() || e.key().size() > it.key().size()))
                it = e;
    }
    if (it == endpoints.constEnd())
        return error_reply(404, QStringLiteral("not-found"), QStringLiteral("No such endpoint."));
    // The connector token is checked before the provider token, so a request with both invalid is
    // told about the connector token first.
    if (it->needed != auth::none && !nexo_token_accepted(request))
        return error_reply(401, QStringLiteral("nexo-access-token-invalid"), QStringLiteral("Access token invalid."));
    if (it->needed == auth::nexo_and_provider && !provider_sessions.contains(bearer(request, "provider-authorization")))
        return error_reply(401, QStringLiteral("provider-access-token-invalid"),
                           QStringLiteral("Provider token invalid."));
    return it->handler(request);
}

// The connector session is renewed with its refresh token; a provider session
// with its own refresh token, and only under a valid connector token.
scripted_reply fake_connector::refresh(const recorded_request& request)
{
    // Both kinds of refresh token arrive in this header; the stored value it equals decides which
    // session is renewed.
    const QString presented = bearer(request, "provider-authorization");
    if (!presented.isEmpty() && presented == refresh_token) {
        // Overwriting the field also ends the old access token, even if it hasn't expired.
        access_token = make_token(refreshed_expiry);
        QJsonObject reply{{"access_token", access_token}};
        // Without rotation the reply names no refresh token, and the client goes on using the one
        // it has.
        if (rotate_refresh_token) {
            refresh_token = QStringLiteral("nexo-refresh-%1-%2").arg(run_tag()).arg(next_serial());
            reply.insert("refresh_token", refresh_token);
        }
        return scripted_reply::json(reply);
    }
    for (auto it = provider_sessions.begin(); it != provider_sessions.end(); ++it) {
        if (presented.isEmpty() || it.value() != presented)
            continue;
        // Reached only once the refresh token is known, so an unknown one gets the refusal at the
        // end instead.
        if (!nexo_token_accepted(request))
            return error_reply(401, QStringLiteral("nexo-access-token-invalid"),
                               QStringLiteral("Access token invalid."));
        const QString refreshed = QStringLiteral("provider-access-%1-%2").arg(run_tag()).arg(next_serial());
        // Access tokens are the map's keys, so renewing means removing the entry and adding one
        // with the same refresh token. The erase invalidates the iterator; the return below leaves
        // the loop before it is used again.
        provider_sessions.erase(it);
        provider_sessions.insert(refreshed, presented);
        return scripted_reply::json(QJsonObject{{"access_token", refreshed}});
    }
    return error_reply(401, QStringLiteral("nexo-access-token-invalid"), QStringLiteral("Refresh token invalid."));
}

} // namespace bl::test
