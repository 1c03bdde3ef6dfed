/*
 * Tests how the main window and the session react to a rejected token, system sleep, a locked
 * version and a start without a stored token, with fakes in place of the servers. The tests share
 * one process-wide session, which init() resets before each of them. Timers, dialogs and recorded
 * signals show the outcome; where the program has to quit, the step runs inside quits_within.
 */
#include "account_services.h"
#include "shared_key_isolation.h"
#include "account/myvel_main_window.h"
#include "account/myvel_api.h"
#include "account/myvel_session.h"
#include "connector/nexo_client.h"
#include "account/signin_dialog.h"
#include "url_catcher.h"

#include "bl_test_main.h"
#include "vel/ui/message_box.h"

#include <QApplication>
#include <QDialog>
#include <QAbstractButton>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>

using bl::test::account_services;
using myvel::main_window;
using myvel::myvel_session;
using myvel::signin_dialog;

namespace {

// Searches the top-level widgets for a visible sign-in dialog, for tests that have no window to
// ask; null when there is none.
signin_dialog* shown_signin_dialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<signin_dialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

} // namespace

class test_account_main_window : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void invalid_token_asks_again_over_disabled_window();
    void rejected_re_sign_in_quits();
    void sleep_pauses_running_checks();
    void sleep_during_re_sign_in_keeps_checks_paused();
    void version_locked_warns_opens_and_quits_data();
    void version_locked_warns_opens_and_quits();
    void start_without_stored_pair_signs_in_first();
    void start_rejected_quits_without_ready();
    void token_for_ai_services();

private:
    account_services services;
    myvel_session* session = nullptr;
};

void test_account_main_window::initTestCase()
{
    // The store is put in place before init() makes the process session for the first time.
    bl::test::isolate_connector_state_entries();
    QCoreApplication::setApplicationVersion("1.9.5");
    // The delay is a static member, so this value holds for the dialogs of all tests here.
    signin_dialog::overlay_delay_ms = 50;
}

void test_account_main_window::init()
{
    session = &bl::test::process_session(services);
}

void test_account_main_window::cleanup()
{
    // The handler captures a list local to its test and must not outlive it.
    vel::message_box::scripted_answer = nullptr;
    // A failed check leaves its test early and can leave a dialog open. Deleting a dialog takes it
    // off the top-level list, so the loop comes to an end.
    while (signin_dialog* dialog = shown_signin_dialog())
        delete dialog;
}

void test_account_main_window::invalid_token_asks_again_over_disabled_window()
{
    main_window window;
    window.show();
    // A check is pending in 100000 ms, so the interval compared after the sign-in proves a new
    // schedule and not the old one carried on.
    session->run_background_check(100000);

    window.login_token_invalid();
    QVERIFY(!session->check_timer().isActive());
    QVERIFY(!window.isEnabled());
    signin_dialog* dialog = window.open_signin_dialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->parentWidget(), &window);
    QCOMPARE(dialog->windowModality(), Qt::WindowModal);

    dialog->accept();
    QVERIFY(window.isEnabled());
    QVERIFY(session->check_timer().isActive());
    QCOMPARE(session->check_timer().interval(), main_window::resume_delay_ms);
    QTRY_VERIFY(!window.open_signin_dialog());
}

void test_account_main_window::rejected_re_sign_in_quits()
{
    main_window window;
    window.show();
    window.login_token_invalid();
    QPointer<signin_dialog> dialog = window.open_signin_dialog();
    // The dialog is rejected from inside the event loop, as a quit before the loop starts would be
    // lost.
    QVERIFY(bl::test::quits_within([dialog] { dialog->reject(); }));
    QVERIFY(window.isEnabled());
    QVERIFY(!session->check_timer().isActive());
}

void test_account_main_window::sleep_pauses_running_checks()
{
    main_window window;
    session->run_background_checks();
    QVERIFY(session->periodic_timer().isActive());

    window.system_about_to_suspend();
    QVERIFY(!session->periodic_timer().isActive());
    window.system_resumed();
    QVERIFY(session->check_timer().isActive());
    QCOMPARE(session->check_timer().interval(), 60000);

    // A second sleep before the scheduled round finds no running checks and leaves the round alone.
    window.system_about_to_suspend();
    QVERIFY(session->check_timer().isActive());
    // Drops the scheduled round, so a timer running after the next resume could come only from
    // that resume. None starts, because the second sleep had paused nothing.
    session->pause_background_checks();
    window.system_resumed();
    QVERIFY(!session->check_timer().isActive());
}

void test_account_main_window::sleep_during_re_sign_in_keeps_checks_paused()
{
    main_window window;
    window.show();
    session->run_background_checks();
    window.login_token_invalid();
    QVERIFY(!session->periodic_timer().isActive());

    window.system_about_to_suspend();
    window.system_resumed();
    // The rejected token stopped the checks, not the sleep, so waking up must not start them
    // again; accepting the dialog does.
    QVERIFY(!session->check_timer().isActive());
    QVERIFY(!session->periodic_timer().isActive());
    window.open_signin_dialog()->accept();
    QVERIFY(session->check_timer().isActive());
}

void test_account_main_window::version_locked_warns_opens_and_quits_data()
{
    // The warning and the quit are expected in each row; the rows differ only in whether the
    // address is opened.
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << QUrl("https://example.com/update") << true;
    QTest::newRow("plain http elsewhere") << QUrl("http://example.com/update") << false;
    QTest::newRow("file") << QUrl("file:///tmp/update.sh") << false;
}

void test_account_main_window::version_locked_warns_opens_and_quits()
{
    QFETCH(QUrl, url);
    QFETCH(bool, opened);
    bl::test::url_catcher catcher;
    QStringList boxes;
    // Title and text are noted before the click that closes the box. The version in the expected
    // text is the one set in initTestCase.
    vel::message_box::scripted_answer = [&boxes](QDialog* box) {
        boxes.append(box->windowTitle() + "|" + qobject_cast<QMessageBox*>(box)->text());
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    };
    main_window window;
    window.show();
    QVERIFY(bl::test::quits_within([&window, url] { window.version_locked(url); }));
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes[0].startsWith("Application version unavailable|You're currently using Nexo Brightloom version 1.9.5, "
                                "which is not available anymore."));
    QCOMPARE(catcher.opened, opened ? QList<QUrl>{url} : QList<QUrl>{});
}

void test_account_main_window::start_without_stored_pair_signs_in_first()
{
    // A connector session but no account token: the dialog signs in with the connector token.
    services.sign_in_connector(*session);
    QSignalSpy ready(session, &myvel_session::ready);
    session->start();
    // start() has shown the dialog by the time it returns, but ready comes only after the sign-in
    // has run in the event loop.
    QCOMPARE(ready.size(), 0);
    QVERIFY(shown_signin_dialog());
    QVERIFY(ready.wait(10000));
    QCOMPARE(ready.size(), 1);
    QVERIFY(!session->api()->auth_token().isEmpty());
    QTRY_VERIFY(!shown_signin_dialog());
    // The session outlives this test, so its checks are stopped here.
    session->pause_background_checks();
}

void test_account_main_window::start_rejected_quits_without_ready()
{
    QSignalSpy ready(session, &myvel_session::ready);
    session->start();
    // The guarded pointer turns null when the dialog is deleted, which the last check waits for.
    QPointer<signin_dialog> dialog = shown_signin_dialog();
    QVERIFY(dialog);
    QVERIFY(bl::test::quits_within([dialog] { dialog->reject(); }));
    QCOMPARE(ready.size(), 0);
    QTRY_VERIFY(!dialog);
}

void test_account_main_window::token_for_ai_services()
{
    main_window window;
    session->api()->set_auth_token("token-1");
    QCOMPARE(window.get_myvel_token(), std::optional<QString>("token-1"));
    session->logout_user();
    // After the logout the window still returns a value, an empty string, and not an empty
    // optional.
    QCOMPARE(window.get_myvel_token(), std::optional<QString>(QString()));
}

BL_TEST_MAIN(test_account_main_window)
#include "test_account_main_window.moc"
