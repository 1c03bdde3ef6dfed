#include "signed_in_profile.h"

#include "account/account_token_store.h"
#include "async_result.h"
#include "app/application.h"
#include "app/main_window.h"
#include "connector/nexo_client.h"
#include "connector/nexo_live_url.h"
#include "connector/nexo_memory_credential_store.h"
#include "connector/nexo_process_credential_store.h"
#include "connector/nexo_session_state.h"
#include "app/service_urls.h"
#include "account/startup.h"

#include <QSettings>
#include <QTest>

namespace bl::test {

signed_in_profile::signed_in_profile()
{
    vel::nexo::set_process_credential_store(std::make_unique<vel::nexo::memory_credential_store>());
    nexo.serve_token_check(QStringLiteral("ann"), QStringLiteral("studio"));
    token = account.add_account({"acct-7", "ann@example.com", "Ann", "Lee", "pw"});
    relay.set_credentials(token, QStringLiteral("acct-7"));
    relay.token_used = 120;
    relay.token_limit = 5000;
    nexo.issue_session(QDateTime::currentDateTimeUtc().addSecs(3600));

    QSettings settings;
    settings.clear();
    settings.setValue(QStringLiteral("start_tour"), false);
    settings.setValue(QLatin1String(relay_base_url_key), relay.base_url());
    settings.setValue(QLatin1String(myvel::account_base_url_settings_key), account.base_url());
    settings.setValue(QLatin1String(vel::nexo::live_url_settings_key), nexo.base_url());
    QVERIFY(await_result<bool>(
        [&](QObject* context, auto done) { myvel::account_token_store(QString()).save(token, context, done); }));
    {
        vel::nexo::client writer;
        writer.init_nexo_session(nexo.base_url(), nexo.access_token, nexo.refresh_token);
        vel::nexo::save_session_state(settings, vel::nexo::client::default_session_state_settings_key,
                                      writer.session_state());
    }
    settings.sync();
}

QPointer<MainWindow> signed_in_profile::start()
{
    auto* app = static_cast<vel::application<MainWindow>*>(QCoreApplication::instance());
    myvel::setup_and_start(app, QStringLiteral(":/images/about-lockup-dark.png"),
                           [app]() -> myvel::main_window* {
                               auto* window = new MainWindow();
                               app->main_window = window;
                               return window;
                           },
                           myvel::configured_environment(myvel::default_production_environment), {});
    // The start decides once the credential store has answered, in the background.
    if (!QTest::qWaitFor([app] { return !app->main_window.isNull(); }))
        return nullptr;
    return app->main_window.data();
}

} // namespace bl::test
