#include "demo_connector.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

demo_connector::demo_connector()
{
    connector.server().keep_running();
    // A day is longer than any demo run; the client refreshes a stale session anyway.
    connector.issue_session(QDateTime::currentDateTimeUtc().addDays(1));
    connector.refreshed_expiry = QDateTime::currentDateTimeUtc().addDays(1);
    connector.add_provider_session(QStringLiteral("demo-dam-access"), QStringLiteral("demo-dam-refresh"));
    connector.on(QStringLiteral("/auth/checkToken"), bl::test::fake_connector::auth::nexo,
                 [](const bl::test::recorded_request&) {
                     return bl::test::scripted_reply::json(
                         QJsonObject{{"user", "Demo User"}, {"account", "Brightloom Demo"}});
                 });
    // The page the browser shows while the program polls; the login completes on the third poll.
    logins.default_plan.pending(2).page(connector.base_url() + QStringLiteral("/demo-login"));
    connector.on(QStringLiteral("/demo-login"), bl::test::fake_connector::auth::none,
                 [](const bl::test::recorded_request&) {
                     return bl::test::scripted_reply::raw(
                         "<html><body><p>Signed in to the demo DAM. You can close this page.</p></body></html>", 200,
                         "text/html; charset=utf-8");
                 });
    // One demo provider whose login completes by itself, with a few folders and a search.
    connector.on(QStringLiteral("/auth/providers"), bl::test::fake_connector::auth::nexo,
                 [](const bl::test::recorded_request&) {
                     const QJsonObject search{{"supportsParentId", true}};
                     return bl::test::scripted_reply::json(QJsonArray{QJsonObject{
                         {"id", "demo"}, {"name", "Demo DAM"}, {"capabilities", QJsonObject{{"assetSearch", search}}}}});
                 });
    dam.folders[QStringLiteral("root")] = {bl::test::folder_names({"Campaigns", "Products", "Archive 2024"}), 14};
    dam.folders[QStringLiteral("id-Campaigns")] = {bl::test::folder_names({"Spring", "Autumn"}), 8};
    dam.folders[QStringLiteral("id-Products")] = {{}, 30};
    dam.folders[QStringLiteral("id-Archive 2024")] = {{}, 3};
    dam.folders[QStringLiteral("id-Spring")] = {{}, 5};
    dam.folders[QStringLiteral("id-Autumn")] = {{}, 2};
    dam.other_hits = 6;
    dam.install(connector);
}
