/*
 * Runs the sign-in dialog against scripted account and connector services and checks its labels,
 * the stored settings and the token store afterwards. A test puts tokens, email or hint into the
 * session, builds the dialog, and in the sign-in cases calls login() and lets the event loop run
 * until the dialog is accepted or a message appears. The order matters because the dialog takes
 * the stored email when it is built. The services live as long as the test object, while the
 * session pointer is fetched again before each test.
 */
#include "account_services.h"
#include "shared_key_isolation.h"
#include "fake_connector_logins.h"
#include "url_catcher.h"
#include "account/myvel_api.h"
#include "account/myvel_session.h"
#include "connector/nexo_client.h"
#include "connector/nexo_client_details.h"
#include "account/nexo_login_page.h"
#include "account/signin_dialog.h"
#include "account/wait_overlay.h"

#include "bl_test_main.h"
#include "vel/ui/button_dark.h"
#include "vel/ui/clickable_label.h"
#include "vel/ui/message_box.h"

#include <QAbstractButton>
#include <QDialog>
#include <QInputDialog>
#include <QSettings>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include "nexo_client_test_access.h"

using nexo_access = vel::nexo::client_test_access;

using bl::test::account_services;
using bl::test::fault;
using bl::test::scripted_reply;
using myvel::signin_dialog;

// Lets QTest::addColumn and QFETCH carry these types in data tables. The macro specialises a Qt
// template, so it has to stay at global scope, outside the namespace below.
Q_DECLARE_METATYPE(bl::test::scripted_reply)
Q_DECLARE_METATYPE(bl::test::fake_connector_logins::plan)

namespace {

// Compared with the paths the account service records: a stored account token is checked here,
// while a connector session without a token is exchanged at nexo_login.
const QString users_me = QStringLiteral("/app-api/v1/users/me");
const QString nexo_login = QStringLiteral("/app-api/v1/nexo/login");

// Reads from the same prefixed key that the tests write to. A missing key also gives an empty
// string, so has_stored() is needed to tell a removed key from an empty value.
QString stored(const QString& key)
{
    const auto session = myvel::myvel_session::instance();
    return session->account_settings().value(session->key_prefix() + key).toString();
}

bool has_stored(const QString& key)
{
    const auto session = myvel::myvel_session::instance();
    return session->account_settings().contains(session->key_prefix() + key);
}

// Null when the current page is of another type. The tests call it after login().
myvel::nexo_login_page* login_page(signin_dialog& dialog)
{
    return qobject_cast<myvel::nexo_login_page*>(dialog.current_page());
}

} // namespace

class test_signin_dialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void german_catalogue_is_embedded();
    void stored_email_decides_caption();
    void logged_out_clears_email_and_sets_hint();
    void logout_link_data();
    void logout_link();
    void change_language_stores_choice_and_asks_restart();
    void overlay_covers_and_hints();
    void overlay_retry_stays_disabled_until_next_error();
    void stored_sign_in_completes_without_click_data();
    void stored_sign_in_completes_without_click();
    void account_sign_in_failures_data();
    void account_sign_in_failures();
    void stored_token_rejected_data();
    void stored_token_rejected();
    void stored_token_check_retry_after_timeout();
    void rejected_connector_session_shows_nothing();
    void nexo_button_login_data();
    void nexo_button_login();

private:
    void store_account_token();
    void restore_connector_session();

    // Must stay above logins, which is constructed from services.nexo: members are built in
    // declaration order and destroyed in reverse.
    account_services services;
    bl::test::fake_connector_logins logins{services.nexo};
    // Not owned here; init() sets it before a test body runs.
    myvel::myvel_session* session = nullptr;
};

void test_signin_dialog::initTestCase()
{
    bl::test::isolate_connector_state_entries();
    QCoreApplication::setApplicationVersion("1.9.5");
    // Shortens the wait before the overlay's slow-progress hint, so that tests can see it appear
    // and can also wait long enough to show that it does not.
    signin_dialog::overlay_delay_ms = 50;
    // The comparison runs when the service asks, not when the function is set, so it follows the
    // connector's current access token. Other tokens get an empty owner.
    services.account.nexo_token_owner = [this](const QString& token) {
        return token == services.nexo.access_token ? account_services::email : QString();
    };
}

void test_signin_dialog::init()
{
    // Qt Test calls init() before each data row as well, so rows of one table do not share a
    // pointer taken earlier.
    session = &bl::test::process_session(services);
}

void test_signin_dialog::cleanup()
{
    // The handlers set by the tests capture local variables by reference. Left in place, one would
    // refer to dead locals as soon as a later test opened a message box.
    vel::message_box::scripted_answer = nullptr;
}

// Puts the same token into the running api object and into the token store, so that memory and
// storage agree before the dialog starts.
void test_signin_dialog::store_account_token()
{
    session->api()->set_auth_token(services.account_token);
    QVERIFY(bl::test::store_token(session->token_store(), services.account_token));
}

void test_signin_dialog::restore_connector_session()
{
    services.sign_in_connector(*session);
}

void test_signin_dialog::german_catalogue_is_embedded()
{
    QTranslator german;
    // Loads from the resource path, so this fails when the catalogue is not built into the
    // program.
    QVERIFY(german.load(":/translations/myvel_de"));
    QCOMPARE(german.translate("myvel::signin_dialog", "Logout"), QString("Abmelden"));
    // Lookup goes by class name and exact source text, and an unknown text gives an empty result.
    // Rewording the English message therefore needs the same change in the catalogue.
    QVERIFY(!german.translate("myvel::base_login_page",
                              "You have been logged out for security reasons.\nPlease log in again.")
                 .isEmpty());
}

// The dialog is neither shown nor logged in here, so the labels get their state from construction
// alone. The checks use isHidden() because isVisible() would be false for a child of a window that
// was not shown.
void test_signin_dialog::stored_email_decides_caption()
{
    {
        signin_dialog dialog;
        QVERIFY(dialog.caption_label()->isHidden());
        QVERIFY(dialog.email_label()->isHidden());
    }
    session->account_settings().setValue(session->key_prefix() + "myvel_email", "ann@example.com");
    signin_dialog dialog;
    QVERIFY(!dialog.caption_label()->isHidden());
    QCOMPARE(dialog.caption_label()->text(), QString("Logged in as:"));
    QCOMPARE(dialog.email_label()->text(), QString("ann@example.com"));
    QVERIFY(!dialog.email_label()->isHidden());
}

// logged_out() clears the email and stores hint 1; the message itself is checked after the next
// login(), which turns the stored number into text.
void test_signin_dialog::logged_out_clears_email_and_sets_hint()
{
    store_account_token();
    session->account_settings().setValue(session->key_prefix() + "myvel_email", "ann@example.com");
    signin_dialog dialog;
    dialog.login();
    QVERIFY(login_page(dialog)->hint_label()->isHidden());

    dialog.logged_out(myvel::login_hint_logged_out_for_security);
    QVERIFY(dialog.email_label()->text().isEmpty());
    QVERIFY(dialog.caption_label()->isHidden());
    QCOMPARE(stored("login_hint"), QString("1"));
    QVERIFY(stored("myvel_email").isEmpty());
    // The token stays in the store here. Only the refusal path in stored_token_rejected() is
    // expected to remove it.
    QCOMPARE(bl::test::stored_token(session->token_store(), session->account_settings()), services.account_token);

    dialog.login();
    QCOMPARE(login_page(dialog)->hint_label()->text(),
             QString("You have been logged out for security reasons.\nPlease log in again."));
    QVERIFY(!login_page(dialog)->hint_label()->isHidden());
}

void test_signin_dialog::logout_link_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("no") << false;
    QTest::newRow("yes") << true;
}

void test_signin_dialog::logout_link()
{
    QFETCH(bool, confirm);
    store_account_token();
    restore_connector_session();
    session->account_settings().setValue(session->key_prefix() + "myvel_email", "ann@example.com");
    session->account_settings().setValue(session->key_prefix() + "login_hint", 1);
    QString asked;
    // Answers the confirmation by clicking its button, so the link's normal handling runs to the
    // end without a user.
    vel::message_box::scripted_answer = [&asked, confirm](QDialog* box) {
        asked = box->windowTitle();
        qobject_cast<QMessageBox*>(box)->button(confirm ? QMessageBox::Yes : QMessageBox::No)->click();
    };

    signin_dialog dialog;
    auto* link = dialog.findChild<vel::clickable_label*>("logout");
    QVERIFY(link);
    // With "no" the whole wait has to pass to show that nothing quits, so it is kept to 300 ms.
    // With "yes" the 10 seconds are only an upper limit.
    const bool quit = bl::test::quits_within([link] { emit link->clicked(); }, confirm ? 10000 : 300);
    QCOMPARE(asked, QString("Logout & Quit?"));
    QCOMPARE(quit, confirm);
    // From here the two rows are exact opposites: "yes" removes token, email, hint and connector
    // session together, "no" leaves all four as they were.
    QCOMPARE(bl::test::stored_token(session->token_store(), session->account_settings()).isEmpty(), confirm);
    QCOMPARE(has_stored("myvel_email"), !confirm);
    // toInt() gives 0 for a removed key as well as for a stored 0, so both count as no hint.
    QCOMPARE(stored("login_hint").toInt(), confirm ? 0 : 1);
    QCOMPARE(session->get_nexo_client()->has_nexo_session(), !confirm);
    QCOMPARE(session->api()->auth_token().isEmpty(), confirm);
}

void test_signin_dialog::change_language_stores_choice_and_asks_restart()
{
    QSettings application(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    application.setValue("lang", "en");
    QStringList offered;
    QStringList asked;
    // One handler serves both boxes in turn and tells them apart by type: first the language
    // picker, then the question that follows, which is declined with No.
    vel::message_box::scripted_answer = [&](QDialog* box) {
        if (auto* input = qobject_cast<QInputDialog*>(box)) {
            offered = input->comboBoxItems();
            // The picker is answered with the language's own name, while the setting checked below
            // holds the code "de". This covers the mapping from the shown name to the stored
            // value.
            input->setTextValue(QLocale(QLocale::German).nativeLanguageName());
            input->accept();
        } else if (auto* question = qobject_cast<QMessageBox*>(box)) {
            asked.append(question->windowTitle());
            question->button(QMessageBox::No)->click();
        }
    };
    signin_dialog dialog;
    auto* link = dialog.findChild<vel::clickable_label*>("change_language");
    QVERIFY(link);
    emit link->clicked();
    QVERIFY(offered.contains(QLocale(QLocale::German).nativeLanguageName()));
    // Brings this object up to date with what the dialog wrote to the same settings through its
    // own access.
    application.sync();
    QCOMPARE(application.value("lang").toString(), QString("de"));
    QCOMPARE(asked.size(), 1);
}

void test_signin_dialog::overlay_covers_and_hints()
{
    signin_dialog dialog;
    // The overlay is a child widget, so isVisible() can become true only once the dialog itself is
    // shown.
    dialog.show();
    myvel::wait_overlay* overlay = dialog.overlay();
    dialog.wait("Working");
    QVERIFY(overlay->isVisible());
    QCOMPARE(overlay->message_label()->text(), QString("Working"));
    // Resizing while the overlay is up checks that it follows the dialog; a size taken only in
    // wait() would leave part of the page uncovered.
    dialog.resize(1000, 740);
    QCOMPARE(overlay->geometry(), dialog.rect());
    QVERIFY(overlay->hint_label()->isHidden());
    QTRY_VERIFY(!overlay->hint_label()->isHidden());
    QCOMPARE(overlay->hint_label()->text(), QString("This is taking longer than usual."));

    // A new wait() has to hide the hint of the previous one and start the delay afresh.
    dialog.wait("Again");
    QVERIFY(overlay->hint_label()->isHidden());
    overlay->stop_timer();
    // Four times the delay, 200 ms with the 50 ms set in initTestCase(), is ample time for a timer
    // that was still running to show the hint.
    QTest::qWait(4 * signin_dialog::overlay_delay_ms);
    QVERIFY(overlay->hint_label()->isHidden());

    dialog.done_waiting();
    QVERIFY(!overlay->isVisible());
}

void test_signin_dialog::overlay_retry_stays_disabled_until_next_error()
{
    signin_dialog dialog;
    myvel::wait_overlay* overlay = dialog.overlay();
    QSignalSpy retried(overlay, &myvel::wait_overlay::retry_clicked);
    dialog.wait("Working");
    QVERIFY(overlay->retry_button()->isHidden());
    overlay->show_retry_button("It failed");
    QVERIFY(!overlay->retry_button()->isHidden());
    QCOMPARE(overlay->error_label()->text(), QString("It failed"));

    // A click disables the button but keeps it in place, and clears the old error. The second
    // click below lands on a disabled button, so the count stays at 1 and a retry cannot be
    // started twice.
    QTest::mouseClick(overlay->retry_button(), Qt::LeftButton);
    QCOMPARE(retried.size(), 1);
    QVERIFY(!overlay->retry_button()->isEnabled());
    QVERIFY(!overlay->retry_button()->isHidden());
    QVERIFY(overlay->error_label()->text().isEmpty());
    QTest::mouseClick(overlay->retry_button(), Qt::LeftButton);
    QCOMPARE(retried.size(), 1);

    // An empty text still brings the button back to use, but hides the error label instead of
    // showing an empty one.
    overlay->show_retry_button({});
    QVERIFY(overlay->retry_button()->isEnabled());
    QVERIFY(overlay->error_label()->isHidden());
}

void test_signin_dialog::stored_sign_in_completes_without_click_data()
{
    QTest::addColumn<bool>("token_stored");
    QTest::newRow("connector session and account token") << true;
    QTest::newRow("connector session only") << false;
}

// Either stored state must be enough to finish the sign-in from login() alone, with the login
// button left untouched.
void test_signin_dialog::stored_sign_in_completes_without_click()
{
    QFETCH(bool, token_stored);
    if (token_stored)
        store_account_token();
    restore_connector_session();
    session->account_settings().setValue(session->key_prefix() + "login_hint", 1);

    signin_dialog dialog;
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.login();
    // wait() counts only signals emitted after it is called, so acceptance has to arrive through
    // the event loop and not from inside login().
    QVERIFY(accepted.wait(10000));

    QCOMPARE(services.nexo.count("/auth/checkToken"), 1);
    // Exactly one account request is allowed. With a token it is the check at users_me; without
    // one it is the exchange at nexo_login, and never both.
    QCOMPARE(services.account.paths(), token_stored ? QStringList{users_me} : QStringList{nexo_login});
    QCOMPARE(dialog.email_label()->text(), bl::test::account_services::email);
    // The hint was stored as 1 above, so a successful sign-in has to reset it; otherwise the next
    // login page would show the security message again.
    QCOMPARE(stored("login_hint"), QString("0"));
    QVERIFY(login_page(dialog)->hint_label()->isHidden());
    // In the row without a stored token this is the one received from the exchange, which must
    // reach both the store and the api object.
    const QString token = bl::test::stored_token(session->token_store(), session->account_settings());
    QVERIFY(!token.isEmpty());
    QCOMPARE(session->api()->auth_token(), token);
    if (!token_stored)
        QCOMPARE(QJsonDocument::fromJson(services.account.requests_to(nexo_login)[0].body).object().value(
                     "access_token"),
                 QJsonValue(services.nexo.access_token));
}

void test_signin_dialog::account_sign_in_failures_data()
{
    QTest::addColumn<bool>("omit_token");
    QTest::addColumn<scripted_reply>("reply");
    QTest::addColumn<QString>("text");
    QTest::newRow("no auth_token") << true << scripted_reply() << "Login failed: Did not receive authentication_token.";
    // Only the start of the message is listed. The status and the closing code are checked
    // separately in the test.
    QTest::newRow("500") << false << scripted_reply::json(QJsonObject{}, 500)
                         << "Login failed: Network error, please try again.\n";
}

void test_signin_dialog::account_sign_in_failures()
{
    QFETCH(bool, omit_token);
    QFETCH(scripted_reply, reply);
    QFETCH(QString, text);
    services.account.omit_auth_token = omit_token;
    // The reply is scripted only for the 500 row. In the other row the service answers by itself
    // but leaves out the token.
    if (!omit_token)
        services.account.script(nexo_login, {reply});
    // No account token is stored, which sends login() to nexo_login, where the failure waits.
    restore_connector_session();

    signin_dialog dialog;
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.login();
    myvel::nexo_login_page* page = login_page(dialog);
    QTRY_VERIFY(!page->error_label()->isHidden());
    QVERIFY2(page->error_label()->text().startsWith(text), qPrintable(page->error_label()->text()));
    if (!omit_token) {
        QVERIFY(page->error_label()->text().contains("HTTP 500"));
        QVERIFY(page->error_label()->text().endsWith("\nCode: 1"));
    }
    // After a failure the page must be usable again and uncovered, or the user could not try a
    // second time.
    QVERIFY(page->isEnabled());
    QVERIFY(dialog.overlay()->isHidden());
    QCOMPARE(accepted.size(), 0);
    QVERIFY(bl::test::stored_token(session->token_store(), session->account_settings()).isEmpty());
}

// Both rows expect the same outcome: an unexpected status such as 418 ends the stored sign-in just
// as a plain 401 does.
void test_signin_dialog::stored_token_rejected_data()
{
    QTest::addColumn<scripted_reply>("reply");
    QTest::newRow("401 not authorized") << bl::test::fake_account_service::refusal(401, "Not authorized");
    QTest::newRow("418 unexpected status") << scripted_reply::json(QJsonObject{}, 418);
}

void test_signin_dialog::stored_token_rejected()
{
    QFETCH(scripted_reply, reply);
    store_account_token();
    restore_connector_session();
    session->account_settings().setValue(session->key_prefix() + "myvel_email", "ann@example.com");
    services.account.script(users_me, {reply});

    signin_dialog dialog;
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.login();
    myvel::nexo_login_page* page = login_page(dialog);
    // Waits for the hint and for the enabled page separately, so the test does not depend on which
    // of the two comes first.
    QTRY_VERIFY(!page->hint_label()->isHidden());
    QTRY_VERIFY(page->isEnabled());
    QCOMPARE(page->hint_label()->text(),
             QString("You have been logged out for security reasons.\nPlease log in again."));
    QVERIFY(dialog.email_label()->text().isEmpty());
    QVERIFY(stored("myvel_email").isEmpty());
    QCOMPARE(stored("login_hint"), QString("1"));
    // A refused token has to go from memory and from the store, otherwise the next start would
    // present it again.
    QVERIFY(session->api()->auth_token().isEmpty());
    QVERIFY(bl::test::stored_token(session->token_store(), session->account_settings()).isEmpty());
    QVERIFY(dialog.overlay()->isHidden());
    QCOMPARE(accepted.size(), 0);
}

// A timeout says nothing about the token, so unlike a refusal it must keep the token and offer a
// retry on the overlay.
void test_signin_dialog::stored_token_check_retry_after_timeout()
{
    store_account_token();
    restore_connector_session();
    // Only one reply is scripted to stall. The request sent by the retry gets the service's normal
    // answer, which makes two requests in all.
    services.account.script(users_me, {scripted_reply::failing(fault::stall)});

    signin_dialog dialog;
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.login();
    myvel::wait_overlay* overlay = dialog.overlay();
    QTRY_VERIFY_WITH_TIMEOUT(!overlay->retry_button()->isHidden(), 10000);
    QCOMPARE(overlay->error_label()->text(),
             QString("My Velmora login verification failed: Timeout: , please try again."));
    QVERIFY(!overlay->isHidden());
    QCOMPARE(accepted.size(), 0);

    QTest::mouseClick(overlay->retry_button(), Qt::LeftButton);
    QVERIFY(accepted.wait(10000));
    QCOMPARE(services.account.count(users_me), 2);
    QCOMPARE(bl::test::stored_token(session->token_store(), session->account_settings()), services.account_token);
}

// The connector session is checked before the account token: when it is refused, the stored token
// is not even sent and the page opens without a message.
void test_signin_dialog::rejected_connector_session_shows_nothing()
{
    store_account_token();
    restore_connector_session();
    services.nexo.issue_session(QDateTime::currentDateTimeUtc().addSecs(3600)); // the stored one is refused

    signin_dialog dialog;
    dialog.login();
    myvel::nexo_login_page* page = login_page(dialog);
    // The page may also be enabled before the check has started, so the request count is part of
    // the condition and keeps the wait from ending too early.
    QTRY_VERIFY_WITH_TIMEOUT(services.nexo.count("/auth/checkToken") >= 1 && page->isEnabled(), 10000);
    QTRY_VERIFY(dialog.overlay()->isHidden());
    QVERIFY(page->error_label()->isHidden());
    QVERIFY(page->hint_label()->isHidden());
    QCOMPARE(services.account.total_count(), 0);
    QVERIFY(page->login_button()->isEnabled());
    services.account.accept_nexo_token(services.nexo.access_token, bl::test::account_services::email);
}

void test_signin_dialog::nexo_button_login_data()
{
    using plan = bl::test::fake_connector_logins::plan;
    QTest::addColumn<plan>("how");
    QTest::addColumn<int>("pages_opened");
    // An empty error marks the row in which the dialog is accepted.
    QTest::addColumn<QString>("error");

    QTest::newRow("completed") << plan().pending(1) << 1 << QString();
    QTest::newRow("refused") << plan().refused("Denied") << 1 << "Nexo login failed: Login was canceled.";
    QTest::newRow("never finishing") << plan().never() << 1 << "Nexo login failed: Timeout. Please try again.";
    // An ftp page address is turned down before the browser is asked. The url_catcher handles ftp
    // too, so a page opened by mistake would be counted and the expected 0 would fail.
    QTest::newRow("other code") << plan().page("ftp://login.nexo.example/page") << 0
                                << "Nexo login failed: nexo-invalid-response\n\nPlease open the application log with "
                                   "Ctrl+Shift+L, click \"Save application log\" and contact "
                                   + myvel::nexo_login_page::support_address + " including a copy of the saved log file.";
}

void test_signin_dialog::nexo_button_login()
{
    using plan = bl::test::fake_connector_logins::plan;
    QFETCH(plan, how);
    QFETCH(int, pages_opened);
    QFETCH(QString, error);
    logins.queue = {how};
    vel::nexo::client* client = session->get_nexo_client();
    // Short times keep the row that never finishes quick: with 20 ms between polls and a 600 ms
    // deadline there is room for about 30 polls. They are set before the click that starts the
    // login.
    nexo_access::details(*client).login_poll_ms = 20;
    nexo_access::details(*client).login_deadline_ms = 600;
    // Has to exist before the click, or the login page would open in a real browser.
    bl::test::url_catcher catcher;

    signin_dialog dialog;
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.login();
    myvel::nexo_login_page* page = login_page(dialog);
    QTest::mouseClick(page->login_button(), Qt::LeftButton);
    // Checked right after the click without waiting: the page must be locked at once, so that a
    // second login cannot be started.
    QVERIFY(!page->isEnabled());
    QCOMPARE(dialog.overlay()->message_label()->text(),
             QString("Logging in with Nexo\n\nThe Nexo login page has been opened in your default browser"));

    if (error.isEmpty()) {
        QVERIFY(accepted.wait(10000));
        QCOMPARE(session->api()->auth_token(), bl::test::stored_token(session->token_store(), session->account_settings()));
        // The comparison above would also pass with two empty strings, so the token is checked for
        // content too.
        QVERIFY(!session->api()->auth_token().isEmpty());
        QCOMPARE(dialog.email_label()->text(), account_services::email);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), 10000);
        QCOMPARE(page->error_label()->text(), error);
        QVERIFY(!page->error_label()->isHidden());
        QVERIFY(dialog.overlay()->isHidden());
        QCOMPARE(accepted.size(), 0);
        QVERIFY(page->login_button()->isEnabled());
    }
    QCOMPARE(catcher.opened.size(), pages_opened);
    // The connector action can outlast the dialog's answer. Waiting for it keeps it from running
    // on into the next row.
    QTRY_VERIFY(!session->nexo_action_running());
}

BL_TEST_MAIN(test_signin_dialog)
#include "test_signin_dialog.moc"
