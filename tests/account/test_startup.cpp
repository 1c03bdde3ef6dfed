/*
 * Starts the program from a stored profile and checks that one main window is built, after the
 * hook has run, and that closing it leaves nothing behind. The factory and the hook report through
 * the two variables below, which the test reads while the event loop runs.
 */
#include "bl_test_main.h"

#include "stored_sign_in.h"

#include "account/myvel_main_window.h"
#include "account/myvel_session.h"
#include "account/startup.h"

#include <QApplication>

namespace {
// Kept outside the test because both lambdas capture nothing.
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
        // Must come before the environment is read, which is expected to point to this profile's
        // account service.
        const bl::test::stored_sign_in profile(QStringLiteral("7"));

        const myvel::window_factory factory = []() -> myvel::main_window* {
            ++windows_built;
            return new myvel::main_window();
        };
        const myvel::pre_start_hook hook = [](myvel::myvel_session* session) {
            // The flag starts as false, so a hook that never runs fails the test just like one
            // that runs too late.
            hook_ran_before_window = windows_built == 0;
            session->set_nexo_platform(QStringLiteral("brightloom-desktop"));
        };
        const myvel::service_environment environment =
            myvel::configured_environment(myvel::default_production_environment);
        // Production defaults went in, so this makes sure before the start that requests go to the
        // profile's service.
        QCOMPARE(environment.base_url, profile.account.base_url());
        QCOMPARE(environment.request_timeout_ms, 5000);

        myvel::setup_and_start(qApp, QStringLiteral(":/images/about-lockup-dark.png"), factory, environment, hook);

        // Booted once the credential store has answered, which it does in the background.
        QCOMPARE(windows_built, 0);
        QTRY_COMPARE(windows_built, 1);
        QVERIFY(hook_ran_before_window);
        // A QPointer turns null when the window is destroyed, which the end of the test waits for.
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
        // Catches a window built directly by the signal; the check after processEvents() catches
        // one built by a queued call.
        QCOMPARE(windows_built, 1);
        QCoreApplication::processEvents();
        emit session->ready();
        QCOMPARE(windows_built, 1);

        // Otherwise closing the only window would make the application quit while the test is
        // still waiting.
        QGuiApplication::setQuitOnLastWindowClosed(false);
        window->close();
        QTRY_VERIFY(window.isNull());
        QVERIFY(!myvel::booted_window());
    }
};

BL_TEST_MAIN(test_startup)
#include "test_startup.moc"
