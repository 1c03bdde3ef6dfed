/*
 * Sets up a stored sign-in with a fake relay behind it, then opens the program's main window on
 * top of them. The constructor writes the settings, and start hands over to setup_and_start and
 * waits for the window.
 */
#include "signed_in_profile.h"

#include "app/application.h"
#include "app/main_window.h"
#include "app/service_urls.h"
#include "account/startup.h"

#include <QSettings>
#include <QTest>

namespace bl::test {

signed_in_profile::signed_in_profile() : stored_sign_in(QStringLiteral("acct-7"))
{
    // Has to be the id given to stored_sign_in, so that the profile and the relay agree on the
    // account.
    relay.set_credentials(token, QStringLiteral("acct-7"));
    relay.token_used = 120;
    relay.token_limit = 5000;

    QSettings settings;
    settings.setValue(QStringLiteral("start_tour"), false);
    settings.setValue(QLatin1String(relay_base_url_key), relay.base_url());
    settings.sync();
}

QPointer<MainWindow> signed_in_profile::start()
{
    // The cast requires that the test's main created a vel::application<MainWindow>.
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
    // The returned guarded pointer turns null when the window is destroyed.
    return app->main_window.data();
}

} // namespace bl::test
