/*
 * Adds browser-style logins to a fake connector: a start request returns a page address and a
 * state, and the client polls with that state until the login ends. A plan taken at the start
 * decides how it goes: refused at once, pending for some polls, refused later or completed.
 * Completion writes the new tokens into the connector, so its other endpoints accept them from
 * then on. The handlers registered there capture this object, so it must exist as long as the
 * connector serves requests.
 */
#include "fake_connector_logins.h"

#include <QDateTime>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace bl::test {

fake_connector_logins::fake_connector_logins(fake_connector& connector) : nexo(connector)
{
    nexo.on("/auth/login/nexo", fake_connector::auth::none,
            [this](const recorded_request& request) { return start(request, QStringLiteral("nexo")); });
    // Start and poll share this path and differ by method. The endpoint is therefore registered
    // without authorization, and the start checks the token itself.
    nexo.on("/auth/login", fake_connector::auth::none, [this](const recorded_request& request) {
        if (request.method != "POST")
            return poll(request);
        // The provider start needs the connector session; the poll needs nothing.
        if (request.header("Authorization") != "Bearer " + nexo.access_token.toUtf8())
            return fake_connector::error_reply(401, QStringLiteral("nexo-access-token-invalid"),
                                               QStringLiteral("Access token invalid."));
        return start(request, request.query().queryItemValue(QStringLiteral("provider")));
    });
}

scripted_reply fake_connector_logins::start(const recorded_request&, const QString& provider)
{
    // Queued plans serve one start each, in order; after them the default plan applies.
    const plan how = queue.isEmpty() ? default_plan : queue.takeFirst();
    // A redirect status means the start itself fails: no state is created, and the error travels
    // in the Location query.
    if (how.start_status >= 300 && how.start_status <= 399) {
        QUrl location(QStringLiteral("https://login.nexo.example/refused"));
        QUrlQuery query;
        // addQueryItem takes its value as already percent-encoded. Without the encoding here, a
        // literal "%41" in the message would reach the client as "A".
        if (!how.start_error.isEmpty())
            query.addQueryItem(QStringLiteral("error"),
                               QString::fromLatin1(QUrl::toPercentEncoding(how.start_error)));
        location.setQuery(query);
        scripted_reply reply = scripted_reply::raw(QByteArray(), how.start_status);
        return reply.with_header("Location", location.toEncoded());
    }
    // The serial is shared with complete: a first login gets state 1 and its tokens number 2, so
    // the next start gets state 3.
    const QString state = QStringLiteral("login-state-%1").arg(++serial);
    logins.insert(state, running{how, provider, 0});
    // A path is completed with the connector's base address, API prefix included; a full address
    // is passed on as it is.
    const QString page = how.redirect_uri.startsWith('/') ? nexo.base_url() + how.redirect_uri : how.redirect_uri;
    return scripted_reply::json(QJsonObject{{"redirect_uri", page}, {"state", state}}, how.start_status);
}

scripted_reply fake_connector_logins::poll(const recorded_request& request)
{
    const QString state = request.query().queryItemValue(QStringLiteral("state"));
    auto it = logins.find(state);
    if (it == logins.end())
        return fake_connector::error_reply(400, QStringLiteral("unknown-state"),
                                           QStringLiteral("Unknown login."));
    // With pending_polls at 2, polls one and two get an empty object and the third gets the
    // outcome. A login that never ends isn't counted.
    if (it->how.result == login_result::never || ++it->polls <= it->how.pending_polls)
        return scripted_reply::json(QJsonObject{});
    if (it->how.result == login_result::refused) {
        QJsonObject error{{"code", "access_denied"}};
        if (!it->how.error_message.isEmpty())
            error.insert("message", it->how.error_message);
        return scripted_reply::json(QJsonObject{{"error", error}});
    }
    return complete(state, *it);
}

scripted_reply fake_connector_logins::complete(const QString& state, const running& login)
{
    const int number = ++serial;
    issued tokens;
    tokens.provider = login.provider;
    if (login.provider == QLatin1String("nexo")) {
        tokens.access_token = fake_connector::make_token(QDateTime::currentDateTimeUtc().addSecs(7200));
        tokens.refresh_token = QStringLiteral("nexo-refresh-login-%1-%2").arg(fake_connector::run_tag()).arg(number);
        // Replaces the connector's current session, so the tokens it accepted before stop working.
        nexo.access_token = tokens.access_token;
        nexo.refresh_token = tokens.refresh_token;
    } else {
        const QString tag = fake_connector::run_tag();
        tokens.access_token = QStringLiteral("%1-access-login-%2-%3").arg(login.provider, tag).arg(number);
        tokens.refresh_token = QStringLiteral("%1-refresh-login-%2-%3").arg(login.provider, tag).arg(number);
        // Registered under the access token, so endpoints that need a provider session accept it
        // and its refresh token can renew it.
        nexo.add_provider_session(tokens.access_token, tokens.refresh_token);
    }
    completed.insert(state, tokens);
    QJsonObject reply{{"access_token", tokens.access_token}};
    // Leaving it out affects the reply only; the connector still knows the refresh token.
    if (login.how.with_refresh_token)
        reply.insert("refresh_token", tokens.refresh_token);
    // A negative value leaves the field out. It comes from the plan and is independent of the 7200
    // seconds written into the token.
    if (login.how.expires_in >= 0 && login.provider == QLatin1String("nexo"))
        reply.insert("expires_in", login.how.expires_in);
    return scripted_reply::json(reply);
}

} // namespace bl::test
