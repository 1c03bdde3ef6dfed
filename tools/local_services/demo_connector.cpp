#include "demo_connector.h"

#include <QDateTime>
#include <QJsonObject>

demo_connector::demo_connector()
{
    connector.server().keep_running();
    dam.files.keep_running();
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
}
