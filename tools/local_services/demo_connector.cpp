/*
 * Turns a fake connector into a running demo: canned answers for the session check, the login page
 * and the provider list, next to the asset endpoints that the dam_api member registers on the same
 * connector. The constructor fills the DAM last, and state() and restore() carry tokens, provider
 * sessions and DAM content across a restart. restore() does all its checks before the first
 * change, so a rejected state leaves the running demo as it was.
 */
#include "demo_connector.h"

#include <QDateTime>
#include <QJsonArray>

demo_connector::demo_connector(const QString& media_folder) : media(media_folder)
{
    connector.server().keep_running();
    connector.server().set_recording(false);
    // A day is longer than any demo run; the client refreshes a stale session anyway.
    connector.issue_session(QDateTime::currentDateTimeUtc().addDays(1));
    connector.refreshed_expiry = QDateTime::currentDateTimeUtc().addDays(1);
    connector.on(QStringLiteral("/auth/checkToken"), bl::test::fake_connector::auth::nexo,
                 [](const bl::test::recorded_request&) {
                     return bl::test::scripted_reply::json(
                         QJsonObject{{"user", "Demo User"}, {"account", "Brightloom Demo"}});
                 });
    // The page the browser shows while the program polls; the login completes on the third poll.
    logins.default_plan.pending(2).page(QStringLiteral("/demo-login"));
    connector.on(
        QStringLiteral("/demo-login"), bl::test::fake_connector::auth::none,
        [](const bl::test::recorded_request&) {
            return bl::test::scripted_reply::raw(
                "<html><body><p>Signed in to the demo DAM. You can close this page.</p></body></html>", 200,
                "text/html; charset=utf-8");
        });
    // One provider that searches (also by picture) and takes uploads through the helper.
    connector.on(
        QStringLiteral("/auth/providers"), bl::test::fake_connector::auth::nexo,
        [](const bl::test::recorded_request&) {
            const QJsonObject search{
                {"supportsParentId", true},
                {"similarSearch", true},
                {"help", QJsonObject{{"en", "Finds assets whose name holds the text."},
                                     {"de", "Findet Assets, deren Name den Text enthält."}}}};
            const QJsonObject capabilities{{"assetSearch", search}, {"directAccessHelper", "nexo-upload"}};
            // upload() in demo_dam_api takes only this id as its provider parameter, so both sides
            // share the constant.
            return bl::test::scripted_reply::json(QJsonArray{QJsonObject{
                {"id", demo_dam_api::provider_id}, {"name", "Demo DAM"}, {"capabilities", capabilities}}});
        });
    dam.seed();
}

QJsonObject demo_connector::state() const
{
    QJsonObject providers;
    for (auto it = connector.provider_sessions.begin(); it != connector.provider_sessions.end(); ++it)
        providers.insert(it.key(), it.value());
    return {{"access_token", connector.access_token},
            {"refresh_token", connector.refresh_token},
            {"provider_sessions", providers},
            {"dam", dam.to_json()}};
}

bool demo_connector::readable(const QJsonObject& state)
{
    // A throwaway DAM does the parsing, because from_json() is itself the test for a usable folder
    // tree.
    demo_dam content;
    return !state.value("access_token").toString().isEmpty() && !state.value("refresh_token").toString().isEmpty()
           && content.from_json(state.value("dam").toObject());
}

bool demo_connector::restore(const QJsonObject& state)
{
    // from_json() clears its target before it knows whether the state fits, so a local DAM is
    // filled and the live one stays untouched until both checks pass.
    demo_dam restored;
    if (!readable(state) || !restored.from_json(state.value("dam").toObject()))
        return false;
    connector.access_token = state.value("access_token").toString();
    connector.refresh_token = state.value("refresh_token").toString();
    // Sessions added since the start are dropped, so that the saved ones replace them instead of
    // mixing with them.
    connector.provider_sessions.clear();
    const QJsonObject providers = state.value("provider_sessions").toObject();
    for (auto it = providers.begin(); it != providers.end(); ++it)
        connector.add_provider_session(it.key(), it.value().toString());
    // Assigned in place: dam_api was built with this member and goes on serving from it.
    dam = restored;
    return true;
}
