#include "bl_test_main.h"

#include "account/account_token_store.h"
#include "async_result.h"
#include "fake_account_service.h"
#include "fake_connector.h"
#include "account/myvel_main_window.h"
#include "account/myvel_session.h"
#include "connector/nexo_client.h"
#include "connector/nexo_live_url.h"
#include "connector/nexo_memory_credential_store.h"
#include "connector/nexo_process_credential_store.h"
#include "connector/nexo_session_state.h"
#include "account/startup.h"

#include <QApplication>
#include <QSettings>

namespace {
int windows_built = 0;
bool hook_ran_before_window = false;
} // namespace

// With a stored account token and connector session the program starts signed in, without a sign-in.
class test_startup : public QObject
{
    Q_OBJECT

private slots:
    void stored_pair_boots_one_window()
    {
        vel::nexo::set_process_credential_store(std::make_unique<vel::nexo::memory_credential_store>());
        bl::test::fake_account_service account;
        bl::test::fake_connector nexo;
        nexo.serve_token_check(QStringLiteral("ann"), QStringLiteral("studio"));
        const QString token = account.add_account({"7", "ann@example.com", "Ann", "Lee", "pw"});
        nexo.issue_session(QDateTime::currentDateTimeUtc().addSecs(3600));

        QSettings settings;
        settings.clear();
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

        const myvel::window_factory factory = []() -> myvel::main_window* {
            ++windows_built;
            return new myvel::main_window();
        };
        const myvel::pre_start_hook hook = [](myvel::myvel_session* session) {
            hook_ran_before_window = windows_built == 0;
            session->set_nexo_platform(QStringLiteral("brightloom-desktop"));
        };
        const myvel::service_environment environment =
            myvel::configured_environment(myvel::default_production_environment);
        QCOMPARE(environment.base_url, account.base_url());
        QCOMPARE(environment.request_timeout_ms, 5000);

        myvel::setup_and_start(qApp, QStringLiteral(":/images/about-lockup-dark.png"), factory, environment, hook);

        // Booted once the credential store has answered, which it does in the background.
        QCOMPARE(windows_built, 0);
        QTRY_COMPARE(windows_built, 1);
        QVERIFY(hook_ran_before_window);
        QPointer<myvel::main_window> window = myvel::booted_window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
        const auto session = myvel::myvel_session::instance();
        QVERIFY(session);
        QCOMPARE(session->get_nexo_platform(), QStringLiteral("brightloom-desktop"));

        // A second ready, before and after the event loop ran, builds nothing more.
        emit session->ready();
        QCOMPARE(windows_built, 1);
        QCoreApplication::processEvents();
        emit session->ready();
        QCOMPARE(windows_built, 1);

        QGuiApplication::setQuitOnLastWindowClosed(false);
        window->close();
        QTRY_VERIFY(window.isNull());
        QVERIFY(!myvel::booted_window());
    }
};

BL_TEST_MAIN(test_startup)
#include "test_startup.moc"
