#pragma once

#include "fake_http_server.h"
#include "recorded_request.h"
#include "scripted_reply.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

namespace bl::test {

// The connector service's side on 127.0.0.1, for connector client tests.
// Paths are taken after "/api/v1". Both authorization headers are checked:
// "Authorization" must carry the current access token (an expired one is
// refused), and endpoints about a DAM also need a known provider access token
// in "provider-authorization". Refusals are 401 with the service's error object.
//
//   fake_connector nexo;
//   nexo.issue_session(QDateTime::currentDateTimeUtc().addSecs(3600));
//   client.init_nexo_session(nexo.base_url(), nexo.access_token, nexo.refresh_token);
//   nexo.script("/auth/checkToken", {fake_connector::error_reply(503, "busy", "Try later")});
class fake_connector : public QObject
{
    Q_OBJECT
public:
    // Answers one request that passed the endpoint's authorization check.
    using endpoint_handler = std::function<scripted_reply(const recorded_request& request)>;
    enum class auth { none, nexo, nexo_and_provider };

    explicit fake_connector(QObject* parent = nullptr);

    fake_http_server& server();
    bool is_listening() const;
    QString base_url() const; // "http://127.0.0.1:<port>/api/v1"

    // A token in the three-part form whose payload carries "exp" (and a serial, so each is new).
    static QString make_token(const QDateTime& expiry);
    static QString make_token_without_expiry();
    // Random for each process, part of the tokens made here, so that a service that keeps its
    // sessions across restarts never hands out a token it gave before.
    static QString run_tag();

    // The connector session the fake accepts; issue_session makes a fresh pair.
    QString access_token;
    QString refresh_token;
    void issue_session(const QDateTime& access_expiry);
    // What "/auth/refreshToken" gives for the connector session: a new access
    // token with this expiry, the refresh token rotated when rotate_refresh_token.
    QDateTime refreshed_expiry;
    bool rotate_refresh_token = false;

    // Provider sessions the fake accepts: access token -> refresh token.
    QMap<QString, QString> provider_sessions;
    void add_provider_session(const QString& access, const QString& refresh);

    // An endpoint and the authorization it needs; a newer one wins. A path
    // ending in "*" matches as a prefix (here and in requests_to and count);
    // an exact path wins over prefixes, and a longer prefix over a shorter one.
    void on(const QString& path, auth needed, endpoint_handler handler);
    // Answers used once each, in order, before the endpoint's checks and own answer.
    void script(const QString& path, const QList<scripted_reply>& replies);
    // "/auth/checkToken" answering this profile to a valid connector token.
    void serve_token_check(const QString& user, const QString& account);

    QList<recorded_request> requests_to(const QString& path) const;
    int count(const QString& path) const;
    int total_count() const;

    // The service's error body: {"error": {"code", "message"}}.
    static scripted_reply error_reply(int status, const QString& code, const QString& message);

private:
    struct endpoint {
        auth needed = auth::none;
        endpoint_handler handler;
    };

    scripted_reply answer(const recorded_request& request);
    scripted_reply refresh(const recorded_request& request);
    bool nexo_token_accepted(const recorded_request& request) const;
    QString path_of(const recorded_request& request) const;
    static bool matches(const QString& pattern, const QString& path);

    fake_http_server http;
    QHash<QString, endpoint> endpoints;
    QHash<QString, QList<scripted_reply>> scripted;
};

} // namespace bl::test
