#include "test_environment.h"
#include "window_fixture.h"
#include "x11_root_property.h"

#include "account_token_store.h"
#include "async_result.h"
#include "application.h"
#include "fake_account_service.h"
#include "fake_connector.h"
#include "fake_relay.h"
#include "myvel_session.h"
#include "nexo_client.h"
#include "nexo_live_url.h"
#include "nexo_memory_credential_store.h"
#include "nexo_process_credential_store.h"
#include "nexo_session_state.h"
#include "nexo_sidebar.h"
#include "service_urls.h"
#include "startup.h"

#include "vel/ui/label.h"

#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QTest>

// A profile signed in to the account and the connector starts in the window, signed in, with no
// click: the relay sees the account's pair of credentials and the token balance shows.
class test_signed_in_start : public QObject
{
    Q_OBJECT

private slots:
    void starts_signed_in()
    {
        vel::nexo::set_process_credential_store(std::make_unique<vel::nexo::memory_credential_store>());
        bl::test::fake_account_service account;
        bl::test::fake_connector nexo;
        bl::test::fake_relay relay(QStringLiteral("/relay"));
        nexo.serve_token_check(QStringLiteral("ann"), QStringLiteral("studio"));
        const QString token = account.add_account({"acct-7", "ann@example.com", "Ann", "Lee", "pw"});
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
        QVERIFY(bl::test::await_result<bool>(
            [&](QObject* context, auto done) { myvel::account_token_store(QString()).save(token, context, done); }));
        {
            vel::nexo::client writer;
            writer.init_nexo_session(nexo.base_url(), nexo.access_token, nexo.refresh_token);
            vel::nexo::save_session_state(settings, vel::nexo::client::default_session_state_settings_key,
                                          writer.session_state());
        }
        settings.sync();

        auto* app = static_cast<vel::application<MainWindow>*>(QCoreApplication::instance());
        myvel::setup_and_start(app, QStringLiteral(":/images/about-lockup-dark.png"),
                               [app]() -> myvel::main_window* {
                                   auto* window = new MainWindow();
                                   app->main_window = window;
                                   return window;
                               },
                               myvel::configured_environment(myvel::default_production_environment), {});
        QTRY_VERIFY(app->main_window);
        QPointer<MainWindow> window = app->main_window;
        QVERIFY(window->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        QTRY_COMPARE_WITH_TIMEOUT(window->token_label->text(), QStringLiteral("Tokens: 120/5000"), 10000);
        QVERIFY(window->token_valid);
        QVERIFY(window->nexo_client->has_nexo_session());
        QTest::qWait(300);

        const QImage shot = bl::test::save_window_screenshot(*window, QStringLiteral("main_window_signed_in"));
        QVERIFY(!shot.isNull());

        bl::test::clear_startup_save_flag();
        window->close();
        QTRY_VERIFY(window.isNull());
    }
};

// On a private Xvfb server when one starts, so that the picture is what a screen shows; offscreen otherwise.
int main(int argc, char** argv)
{
    bl::test::prepare_environment();
    x11_test_server server;
    if (!server.display().isEmpty()) {
        qputenv("DISPLAY", server.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    vel::application<MainWindow> app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    test_signed_in_start tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_signed_in_start.moc"
