/*
 * Builds the account service's requests and turns two of the answers into signals. The two login
 * calls hand their api_result back to the caller, who connects to it and deletes it. The token
 * check and the update check keep the result here: a handler schedules its deletion, reads it and
 * emits one signal for whoever listens. The token check also fills the user fields that get_uid()
 * reads later, so the user's id is known only after a good answer.
 */
#include "myvel_api.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace myvel {

const QString myvel_api::login_path = QStringLiteral("/api/auth/login?include_auth_token");
const QString myvel_api::nexo_login_path = QStringLiteral("/app-api/v1/nexo/login");
const QString myvel_api::user_path = QStringLiteral("/app-api/v1/users/me");

namespace {

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

api_result* myvel_api::login(const QString& email, const QString& password)
{
    return api_post(url_for(login_path), compact({{"email", email}, {"password", password}}));
}

api_result* myvel_api::login_with_nexo(const QString& access_token, const QString& platform)
{
    QJsonObject body{{"access_token", access_token}};
    // An empty platform is left out of the body altogether rather than sent as an empty string.
    if (!platform.isEmpty())
        body.insert("platform", platform);
    return api_post(url_for(nexo_login_path), compact(body));
}

void myvel_api::check_auth_token(const QString& auth_token)
{
    api_result* result = api_get(url_for(user_path), auth_token);
    if (result)
        connect(result, &api_result::done, this, [this, result] { on_token_check_done(result); });
}

void myvel_api::on_token_check_done(api_result* result)
{
    // Deletion waits for the event loop, so the result can still be read in the rest of this
    // handler.
    result->deleteLater();
    // Only a 401 forgets the user, and it does so before the signals below, so listeners no longer
    // find an id. After any other failure, such as a lost connection, the details of the last good
    // answer stay and get_uid() still returns them.
    if (result->http_status == 401) {
        user_id.clear();
        user_first_name.clear();
        user_last_name.clear();
        user_email.clear();
    }
    if (result->error != api_no_error) {
        emit auth_token_invalid(result->error, result->error_string(), result->error_text);
        return;
    }
    // An answer without an error but with another status, say 204, is reported as invalid with
    // api_no_error, so listeners can't take that error code for success.
    if (result->http_status != 200) {
        emit auth_token_invalid(api_no_error, api_result::error_string(api_no_error), result->error_text);
        return;
    }
    const QJsonObject user = result->document.object();
    user_id = user.value("id").toString();
    user_email = user.value("email").toString();
    user_first_name = user.value("first_name").toString();
    user_last_name = user.value("last_name").toString();
    emit auth_token_valid(user_email, user_first_name, user_last_name);
}

void myvel_api::check_for_updates()
{
    const QString path = QStringLiteral("/updates/%1.json").arg(update_slug(QCoreApplication::applicationName()));
    api_result* result = api_get(url_for(path));
    if (result)
        connect(result, &api_result::done, this, [this, result] { on_update_check_done(result); });
}

void myvel_api::on_update_check_done(api_result* result)
{
    result->deleteLater();
    if (result->error != api_no_error) {
        emit update_check_done(false, UpdateResult{});
        return;
    }
    emit update_check_done(true, parse_update_feed(result->document.object()));
}

myvel_api::UpdateResult myvel_api::parse_update_feed(const QJsonObject& reply)
{
    UpdateResult update;
    update.update_url = reply.value("update_url").toString();
    const QJsonArray versions = reply.value("versions").toArray();
    for (const QJsonValue& value : versions) {
        const QJsonObject item = value.toObject();
        // An entry without these flags counts as unlocked and available: {"version": "2.1"}
        // becomes 2.1, false, true. The feed's order is kept.
        update.versions.append(
            {item.value("version").toString(), item.value("locked").toBool(false), item.value("available").toBool(true)});
    }
    return update;
}

void myvel_api::logout() {}

std::optional<QString> myvel_api::get_uid() const
{
    if (user_id.isEmpty())
        return std::nullopt;
    return user_id;
}

// Turns the application name into the file name of its update feed. The order matters:
// lower-casing comes first because the filter passes only small letters, and "&" is spelled out
// before the filter would drop it. "Tom & Co. 2" becomes "tom & co. 2", "tom and co. 2", "tom and
// co 2" and at last "tom-and-co-2".
QString myvel_api::update_slug(const QString& application_name)
{
    static const QRegularExpression not_allowed(QStringLiteral("[^- a-z0-9_]*"));
    static const QRegularExpression separators(QStringLiteral("[ -]+"));
    QString slug = application_name.toLower();
    slug.replace(QLatin1Char('&'), QLatin1String("and"));
    slug.remove(not_allowed);
    slug.replace(separators, QStringLiteral("-"));
    return slug;
}

} // namespace myvel
