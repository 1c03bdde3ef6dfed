#pragma once

#include "fake_http_server.h"
#include "recorded_request.h"
#include "scripted_reply.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace bl::test {

// The account service's side on 127.0.0.1, for account client tests: e-mail
// and connector-token sign-in, the user record under "Authentication-Token",
// and the update feed. Refusals are JSON; unknown paths a 404 HTML page.
//
//   fake_account_service myvel;
//   const QString token = myvel.add_account({"7", "ann@example.com", "Ann", "Lee", "pw"});
//   myvel.script("/app-api/v1/users/me", {scripted_reply::failing(fault::stall)});
class fake_account_service : public QObject
{
    Q_OBJECT
public:
    struct account {
        QString id;
        QString email;
        QString first_name; // empty: left out of the user record
        QString last_name;
        QString password;
    };

    explicit fake_account_service(QObject* parent = nullptr);

    fake_http_server& server();
    bool is_listening() const;
    QString base_url() const; // "http://127.0.0.1:<port>"

    // Registers the account and returns a fresh token that the service accepts for it.
    QString add_account(const account& user);
    QString issue_token(const QString& email);
    void revoke_tokens();
    // The tokens handed out (token -> e-mail), and one handed out before (a service that keeps
    // its tokens across restarts).
    QHash<QString, QString> issued_tokens() const { return tokens; }
    void accept_token(const QString& token, const QString& email);
    // Connector access tokens that "/app-api/v1/nexo/login" accepts, and whose account they sign in.
    void accept_nexo_token(const QString& access_token, const QString& email);
    // Asked for connector tokens not accepted above: the e-mail it signs in, or empty.
    std::function<QString(const QString& access_token)> nexo_token_owner;
    // Leave "auth_token" out of sign-in replies.
    bool omit_auth_token = false;

    // The update feed served under "/updates/<slug>.json"; other slugs get 404.
    QString feed_slug = QStringLiteral("nexo-brightloom");
    QJsonObject update_feed{{"update_url", "https://example.com/update"}, {"versions", QJsonArray{}}};
    // Sent as "X-VEL-Disabled" on every answer when not empty.
    QByteArray disabled_header;

    // Answers used once each, in order, before the normal answer of the path (no query).
    void script(const QString& path, const QList<scripted_reply>& replies);
    void clear_scripts();

    QList<recorded_request> requests_to(const QString& path) const;
    int count(const QString& path) const;
    int total_count() const;
    // Every path asked, in order.
    QStringList paths() const;

    static scripted_reply refusal(int status, const QString& message);
    static scripted_reply html(int status);

private:
    scripted_reply answer(const recorded_request& request);
    scripted_reply route(const recorded_request& request);
    scripted_reply sign_in_reply(const QString& email);
    scripted_reply e_mail_login(const recorded_request& request);
    scripted_reply nexo_login(const recorded_request& request);
    scripted_reply user_record(const recorded_request& request);

    fake_http_server http;
    QHash<QString, account> accounts;       // by e-mail
    QHash<QString, QString> tokens;         // account token -> e-mail
    QHash<QString, QString> nexo_tokens;    // connector access token -> e-mail
    QHash<QString, QList<scripted_reply>> scripted;
};

} // namespace bl::test
