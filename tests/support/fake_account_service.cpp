/*
 * Plays an account service over a local HTTP server. The server hands requests to answer, which
 * lets route choose the reply and then adds the optional disabled header. Sign-ins turn
 * credentials or a connector token into an e-mail address and issue an account token for it; the
 * user record goes the other way, from token to e-mail to account. The tables that link them are
 * filled by the test beforehand and by sign-ins as they happen.
 */
#include "fake_account_service.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace bl::test {

namespace {

// Static, so the count runs on across service objects in one process, and two of them never issue
// the same token.
int next_serial()
{
    static int serial = 0;
    return ++serial;
}

// A body that isn't a JSON object gives an empty object, so its fields read as empty strings and
// the handlers need no parse error path.
QJsonObject body_of(const recorded_request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

fake_account_service::fake_account_service(QObject* parent) : QObject(parent)
{
    http.set_fallback([this](const recorded_request& request) { return answer(request); });
}

fake_http_server& fake_account_service::server()
{
    return http;
}

bool fake_account_service::is_listening() const
{
    return http.is_listening();
}

QString fake_account_service::base_url() const
{
    return http.base_url();
}

QString fake_account_service::add_account(const account& user)
{
    // Adding an e-mail again replaces the account. Tokens issued earlier stay valid and lead to
    // the new data, because they map to the e-mail and not to the account.
    accounts.insert(user.email, user);
    return issue_token(user.email);
}

QString fake_account_service::issue_token(const QString& email)
{
    const QString token = QStringLiteral("myvel-token-%1").arg(next_serial());
    tokens.insert(token, email);
    return token;
}

void fake_account_service::accept_token(const QString& token, const QString& email)
{
    tokens.insert(token, email);
}

void fake_account_service::revoke_tokens()
{
    // Accounts and connector tokens remain, so a client can sign in again and get a fresh token.
    tokens.clear();
}

void fake_account_service::accept_nexo_token(const QString& access_token, const QString& email)
{
    nexo_tokens.insert(access_token, email);
}

void fake_account_service::script(const QString& path, const QList<scripted_reply>& replies)
{
    // Appends, so a second call for the same path queues its replies behind those still waiting.
    scripted[path].append(replies);
}

void fake_account_service::clear_scripts()
{
    scripted.clear();
}

QList<recorded_request> fake_account_service::requests_to(const QString& path) const
{
    QList<recorded_request> found;
    for (const auto& request : http.requests())
        if (request.path() == path)
            found.append(request);
    return found;
}

int fake_account_service::count(const QString& path) const
{
    return int(requests_to(path).size());
}

int fake_account_service::total_count() const
{
    return http.request_count();
}

QStringList fake_account_service::paths() const
{
    QStringList all;
    for (const auto& request : http.requests())
        all.append(request.path());
    return all;
}

scripted_reply fake_account_service::refusal(int status, const QString& message)
{
    return scripted_reply::json(QJsonObject{{"error", message}}, status);
}

scripted_reply fake_account_service::html(int status)
{
    return scripted_reply::raw(QByteArray("<html><body><h1>") + QByteArray::number(status) + "</h1></body></html>",
                               status, "text/html");
}

scripted_reply fake_account_service::answer(const recorded_request& request)
{
    scripted_reply reply = route(request);
    // Set here and not in route, so that scripted replies and refusals carry the header too.
    if (!disabled_header.isEmpty())
        reply.with_header("X-VEL-Disabled", disabled_header);
    return reply;
}

scripted_reply fake_account_service::route(const recorded_request& request)
{
    const QString path = request.path();
    auto queue = scripted.find(path);
    // Scripts are looked up by path alone, whatever the method, and come before the normal
    // handlers. A used-up queue stays in the hash as an empty list, so it must be tested before
    // takeFirst.
    if (queue != scripted.end() && !queue->isEmpty())
        return queue->takeFirst();
    if (request.method == "POST" && path == QLatin1String("/api/auth/login"))
        return e_mail_login(request);
    if (request.method == "POST" && path == QLatin1String("/app-api/v1/nexo/login"))
        return nexo_login(request);
    if (request.method == "GET" && path == QLatin1String("/app-api/v1/users/me"))
        return user_record(request);
    // The slug is read on each request, so a test can change it while the service runs.
    if (request.method == "GET" && path == QStringLiteral("/updates/%1.json").arg(feed_slug))
        return scripted_reply::json(update_feed);
    return html(404);
}

scripted_reply fake_account_service::sign_in_reply(const QString& email)
{
    QJsonObject reply{{"email", email}};
    // The token is issued only inside this branch: when it is left out of the reply, none is added
    // to the table either.
    if (!omit_auth_token)
        reply.insert("auth_token", issue_token(email));
    return scripted_reply::json(reply);
}

scripted_reply fake_account_service::e_mail_login(const recorded_request& request)
{
    const QJsonObject body = body_of(request);
    const auto user = accounts.constFind(body.value("email").toString());
    // An unknown e-mail and a wrong password get the same refusal. The end check has to come
    // first, since the iterator can't be read there.
    if (user == accounts.constEnd() || user->password != body.value("password").toString())
        return refusal(401, QStringLiteral("Invalid email or password."));
    return sign_in_reply(user->email);
}

scripted_reply fake_account_service::nexo_login(const recorded_request& request)
{
    const QString token = body_of(request).value("access_token").toString();
    QString email = nexo_tokens.value(token);
    // The callback is asked only for a token that is present but not in the table. The e-mail it
    // gives needs no registered account.
    if (email.isEmpty() && nexo_token_owner && !token.isEmpty())
        email = nexo_token_owner(token);
    if (email.isEmpty())
        return refusal(401, QStringLiteral("Nexo access token not accepted."));
    return sign_in_reply(email);
}

scripted_reply fake_account_service::user_record(const recorded_request& request)
{
    const auto email = tokens.constFind(QString::fromUtf8(request.header("Authentication-Token")));
    if (email == tokens.constEnd())
        return refusal(401, QStringLiteral("Not authorized"));
    // A token can belong to an e-mail that was never added, for example through accept_token. The
    // record then has that e-mail, an empty id and no names.
    const account user = accounts.value(*email, account{QString(), *email, {}, {}, {}});
    QJsonObject record{{"id", user.id}, {"email", user.email}};
    if (!user.first_name.isEmpty())
        record.insert("first_name", user.first_name);
    if (!user.last_name.isEmpty())
        record.insert("last_name", user.last_name);
    return scripted_reply::json(record);
}

} // namespace bl::test
