/*
 * Runs the account session against fake account and Nexo services and checks tokens, settings,
 * signals and request counts. A typical test stores an account token under a key prefix, builds
 * the API and the session on it, may sign in the connector, and then triggers a round of checks. A
 * round asks the connector first, then the account, then the update feed; a rejection by either of
 * the first two signs the user out and ends it, while a mere failure to answer lets it go on.
 * Settings and the credential store outlive a single test, so init() clears the settings and picks
 * a new prefix before each one.
 */
#include "account_services.h"
#include "async_result.h"
#include "shared_key_isolation.h"
#include "stored_sign_in.h"
#include "url_catcher.h"
#include "account/account_token_store.h"
#include "account/myvel_api.h"
#include "account/myvel_session.h"
#include "connector/nexo_action_marker.h"
#include "connector/nexo_client.h"
#include "connector/nexo_failing_credential_store.h"
#include "connector/nexo_process_credential_store.h"
#include "connector/nexo_session_state.h"

#include "bl_test_main.h"

#include <QFile>
#include <QKeyEvent>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using bl::test::account_services;
using bl::test::url_catcher;
using bl::test::fault;
using bl::test::scripted_reply;
using myvel::account_service_watch;
using myvel::myvel_api;
using myvel::myvel_session;

namespace {

const QString users_me = QStringLiteral("/app-api/v1/users/me");
const QString feed = QStringLiteral("/updates/nexo-brightloom.json");

// Returns the raw text of the application's settings file and of the organization-wide one, which
// has an empty application name. Searching the text finds a leaked token under whatever key it was
// written. A file that can't be opened adds nothing.
QString settings_file_text()
{
    QString text;
    for (const QString& application : {QCoreApplication::applicationName(), QString()}) {
        QSettings settings(QCoreApplication::organizationName(), application);
        // QSettings may hold changes back for a while; syncing first makes the file on disk match
        // what was set.
        settings.sync();
        QFile file(settings.fileName());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

} // namespace

class test_myvel_session : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void token_comes_from_store_and_legacy_value_moves_there();
    void legacy_token_without_keychain_lasts_this_run_only();
    void logout_user_forgets_token();
    void saved_connector_state_is_restored_without_tokens_in_settings();
    void redirects_of_own_client_open_only_nexo_https_urls();
    void foreign_client_only_reports_reauth();
    void take_nexo_client_hands_over_ownership();
    void start_with_stored_pair_is_ready_at_once();
    void background_round_data();
    void background_round();
    void round_without_connector_client_checks_account();
    void reauth_ignored_while_any_marker_lives();
    void rounds_rearm_the_periodic_timer();
    void update_signals_data();
    void update_signals();
    void unanswered_check_is_asked_again_data();
    void unanswered_check_is_asked_again();
    void the_users_next_key_asks_at_once();

private:
    // Goes in front of the account keys, such as "myvel_token" and "login_hint". A token store and
    // a session must be given the same prefix to see the same token.
    QString prefix;
};

void test_myvel_session::initTestCase()
{
    bl::test::isolate_connector_state_entries();
    // The update tests compare feed entries with this version, so changing it changes which of
    // their rows count as newer, running or latest.
    QCoreApplication::setApplicationVersion("1.9.5");
}

// Qt Test calls this before each test function and before each data row, so rows of one table
// don't see each other's tokens or settings either.
void test_myvel_session::init()
{
    bl::test::clear_settings();
    prefix = bl::test::fresh_key_prefix();
}

// Covers two starts. The first finds only the stored token and uses it. The second also finds an
// old plain-text value in the settings: that one wins over "kept-token", is moved into the store
// and disappears from the file.
void test_myvel_session::token_comes_from_store_and_legacy_value_moves_there()
{
    account_services services;
    myvel::account_token_store store(prefix);
    QVERIFY(bl::test::store_token(store, "kept-token"));
    {
        // This scope ends the first session before the old value is written, so the second one
        // does its loading from the beginning.
        myvel_api api(services.account.base_url());
        myvel_session session(&api, {}, prefix);
        QVERIFY(bl::test::wait_until_loaded(session));
        QCOMPARE(api.auth_token(), QString("kept-token"));
    }

    {
        // With an empty application name this is the organization-wide file, and leaving the block
        // writes the value out before the next session looks for it.
        QSettings account(QCoreApplication::organizationName(), QString());
        account.setValue(prefix + "myvel_token", "legacy-token-value");
    }
    myvel_api api(services.account.base_url());
    myvel_session session(&api, {}, prefix);
    QVERIFY(bl::test::wait_until_loaded(session));
    QCOMPARE(api.auth_token(), QString("legacy-token-value"));
    QVERIFY(!session.account_settings().contains(prefix + "myvel_token"));
    QVERIFY(!settings_file_text().contains("legacy-token-value"));
    // The store held "kept-token" until now, so this proves a replacement and not just a first
    // save.
    QCOMPARE(bl::test::stored_token(store, session.account_settings()), QString("legacy-token-value"));
}

// When the credential store fails, the old value is still removed from the settings and the token
// stays only in the API's memory. The user keeps working in this run, but the next start finds no
// token.
void test_myvel_session::legacy_token_without_keychain_lasts_this_run_only()
{
    account_services services;
    {
        QSettings account(QCoreApplication::organizationName(), QString());
        account.setValue(prefix + "myvel_token", "legacy-token-value");
    }
    // Has to be in place before the session is built, because the session moves the old value
    // while loading.
    vel::nexo::set_process_credential_store(std::make_unique<vel::nexo::failing_credential_store>());
    {
        myvel_api api(services.account.base_url());
        myvel_session session(&api, {}, prefix);
        QVERIFY(bl::test::wait_until_loaded(session));
        QCOMPARE(api.auth_token(), QString("legacy-token-value"));
        QVERIFY(!settings_file_text().contains("legacy-token-value"));
    }
    // Ends the use of the failing store, which is set for the whole process and would otherwise
    // also serve the tests that follow. The session below then finds nothing, so the token was not
    // kept elsewhere.
    bl::test::isolate_connector_state_entries();
    myvel_api api(services.account.base_url());
    myvel_session session(&api, {}, prefix);
    QVERIFY(bl::test::wait_until_loaded(session));
    QVERIFY(api.auth_token().isEmpty());
}

void test_myvel_session::logout_user_forgets_token()
{
    account_services services;
    myvel::account_token_store store(prefix);
    QVERIFY(bl::test::store_token(store, services.account_token));
    myvel_api api(services.account.base_url());
    myvel_session session(&api, {}, prefix);
    QVERIFY(bl::test::wait_until_loaded(session));
    QCOMPARE(api.auth_token(), services.account_token);

    // The API's token must be gone as soon as this call returns, with no turn of the event loop in
    // between.
    session.logout_user();
    QVERIFY(api.auth_token().isEmpty());
    QCOMPARE(session.account_settings().value(prefix + "login_hint").toInt(), 1);
    QVERIFY(bl::test::stored_token(store, session.account_settings()).isEmpty());
}

void test_myvel_session::saved_connector_state_is_restored_without_tokens_in_settings()
{
    account_services services;
    {
        QSettings application(QCoreApplication::organizationName(), QCoreApplication::applicationName());
        // Saving reports its end through a callback. Waiting for it keeps the captured settings
        // object alive long enough and makes sure the state is complete before a session tries to
        // restore it.
        QVERIFY(bl::test::await_result<bool>([&](QObject* context, auto done) {
            vel::nexo::save_session_state(application, "nexo/session_state",
                                          bl::test::signed_in_session_state(services.nexo), context, done);
        }));
    }
    myvel_api api(services.account.base_url());
    auto session = services.make_session(api, prefix);
    QVERIFY(session->get_nexo_client()->has_nexo_session());
    QCOMPARE(session->get_nexo_client()->get_nexo_access_token(), services.nexo.access_token);

    // The session saves every later state of its own client, tokens kept out of the file.
    session->get_nexo_client()->set_nexo_session(services.nexo.access_token, services.nexo.refresh_token, 3600);
    QVERIFY(session->application_settings().contains("nexo/session_state"));
    QVERIFY(!settings_file_text().contains(services.nexo.access_token));
    QVERIFY(!settings_file_text().contains(services.nexo.refresh_token));
}

void test_myvel_session::redirects_of_own_client_open_only_nexo_https_urls()
{
    // Declared first, so it is destroyed last and catches URLs for as long as the session lives.
    url_catcher catcher;
    account_services services;
    myvel_api api(services.account.base_url());
    auto session = services.make_session(api, prefix);
    vel::nexo::client* client = session->get_nexo_client();

    emit client->login_redirect("NEXO", QUrl("https://login.example.com/a?code=1"));
    emit client->login_redirect("provider-1", QUrl("https://dam.example.com/login"));
    emit client->login_redirect("nexo", QUrl("http://login.example.com/plain"));
    emit client->login_redirect("nexo", QUrl("file:///etc/passwd"));
    emit client->login_redirect("nexo", QUrl("http://127.0.0.1:4000/local"));
    QCOMPARE(catcher.opened,
             (QList<QUrl>{QUrl("https://login.example.com/a?code=1"), QUrl("http://127.0.0.1:4000/local")}));
}

// A client handed in from outside stays its owner's business: the session neither saves its state
// nor opens its redirects. It does still react to a demand for a new sign-in, by dropping the
// account token and reporting it.
void test_myvel_session::foreign_client_only_reports_reauth()
{
    url_catcher catcher;
    account_services services;
    QVERIFY(bl::test::store_token(myvel::account_token_store(prefix), services.account_token));
    myvel_api api(services.account.base_url());
    auto session = services.make_session(api, prefix);
    // The window owns the foreign client and, declared after the session, is destroyed before it.
    // The session therefore has to cope with the client vanishing first.
    QObject window;
    auto* foreign = new vel::nexo::client(&window);
    session->set_nexo_client(foreign);
    QCOMPARE(session->get_nexo_client().data(), foreign);
    QTest::qWait(0); // the own client and its connections go

    QSignalSpy invalid(session.get(), &myvel_session::login_token_invalid);
    // From the session's own client these two signals would lead to a saved state and an opened
    // URL.
    emit foreign->session_state_changed(QVariantMap{{"__type__", "nexo_session"}, {"version", 2}});
    emit foreign->login_redirect("nexo", QUrl("https://login.example.com/"));
    QVERIFY(!session->application_settings().contains("nexo/session_state"));
    QVERIFY(catcher.opened.isEmpty());

    emit foreign->nexo_reauth_required();
    QCOMPARE(invalid.size(), 1);
    QVERIFY(api.auth_token().isEmpty());
    QCOMPARE(session->account_settings().value(prefix + "login_hint").toInt(), 1);

    // Setting the same client again changes nothing.
    session->set_nexo_client(foreign);
    // One more emission must add exactly one signal. A second connection made by the repeated call
    // would bring the total to 3.
    emit foreign->nexo_reauth_required();
    QCOMPARE(invalid.size(), 2);
}

void test_myvel_session::take_nexo_client_hands_over_ownership()
{
    account_services services;
    myvel_api api(services.account.base_url());
    auto session = services.make_session(api, prefix);
    // A weak pointer to compare with later; it doesn't keep the client alive.
    QPointer<vel::nexo::client> own = session->get_nexo_client();
    std::unique_ptr<vel::nexo::client> taken(session->take_nexo_client());
    QCOMPARE(taken.get(), own.data());
    // Without a parent the client belongs to the unique_ptr alone. Had the session remained its
    // parent, both could try to delete it.
    QVERIFY(!taken->parent());
    QVERIFY(!session->get_nexo_client());
    // Taking a second time gives null, as the session has no client left to hand over.
    QVERIFY(!session->take_nexo_client());
}

void test_myvel_session::start_with_stored_pair_is_ready_at_once()
{
    account_services services;
    QVERIFY(bl::test::store_token(myvel::account_token_store(prefix), services.account_token));
    myvel_api api(services.account.base_url());
    auto session = services.make_session(api, prefix);
    services.sign_in_connector(*session);

    // The spy is read straight after start() with no wait, so ready must be emitted inside the
    // call, before any service has answered.
    QSignalSpy ready(session.get(), &myvel_session::ready);
    session->start();
    QCOMPARE(ready.size(), 1);
    // The feed is asked last in a round, so once its request is in, the two token checks have been
    // made and can be counted.
    QTRY_COMPARE(services.account.count(feed), 1);
    QCOMPARE(services.nexo.count("/auth/checkToken"), 1);
    QCOMPARE(services.account.count(users_me), 1);
}

// Only a rejection signs the user out; an unreachable connector, a timeout or a 500 leaves the
// user signed in. The account_checked column is false just for the rejected connector, because the
// round stops there before reaching the account.
void test_myvel_session::background_round_data()
{
    QTest::addColumn<QString>("connector");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("account_checked");
    QTest::addColumn<bool>("signed_out");

    QTest::newRow("both valid") << "valid" << "valid" << true << false;
    QTest::newRow("connector unreachable") << "refused" << "valid" << true << false;
    QTest::newRow("connector rejected") << "rejected" << "valid" << false << true;
    QTest::newRow("account timeout") << "valid" << "stall" << true << false;
    QTest::newRow("account rejected") << "valid" << "rejected" << true << true;
    QTest::newRow("account 500") << "valid" << "500" << true << false;
}

void test_myvel_session::background_round()
{
    QFETCH(QString, connector);
    QFETCH(QString, account);
    QFETCH(bool, account_checked);
    QFETCH(bool, signed_out);

    account_services services;
    QVERIFY(bl::test::store_token(myvel::account_token_store(prefix), services.account_token));
    myvel_api api(services.account.base_url());
    // A short timeout with no retry lets the stalled row end quickly, and one scripted reply is
    // then enough to decide the account check.
    api.set_default_timeout(100);
    api.set_default_retry_count(0);
    auto session = services.make_session(api, prefix);
    services.sign_in_connector(*session);

    if (connector == "refused")
        QVERIFY(services.nexo.server().set_refusing(true));
    // Issuing a new session makes the service refuse the token the client already holds, so this
    // has to come after the connector's sign-in.
    if (connector == "rejected")
        services.nexo.issue_session(QDateTime::currentDateTimeUtc().addSecs(3600));
    if (account == "stall")
        services.account.script(users_me, {scripted_reply::failing(fault::stall)});
    if (account == "rejected")
        services.account.revoke_tokens();
    if (account == "500")
        services.account.script(users_me, {scripted_reply::json(QJsonObject{}, 500)});

    QSignalSpy invalid(session.get(), &myvel_session::login_token_invalid);
    session->run_background_checks();
    // The two outcomes end in different places: a sign-out with the signal, anything else with the
    // feed request. The 50 ms after that give surplus signals or requests time to appear before
    // the exact counts.
    if (signed_out)
        QVERIFY(invalid.wait(10000));
    else
        QTRY_COMPARE_WITH_TIMEOUT(services.account.count(feed), 1, 10000);
    QTest::qWait(50);

    QCOMPARE(invalid.size(), signed_out ? 1 : 0);
    QCOMPARE(services.account.count(users_me), account_checked ? 1 : 0);
    QCOMPARE(services.account.count(feed), signed_out ? 0 : 1);
    QCOMPARE(api.auth_token().isEmpty(), signed_out);
    QCOMPARE(bl::test::stored_token(myvel::account_token_store(prefix), session->account_settings()).isEmpty(),
             signed_out);
    // 1800000 ms is 30 minutes. The next round is scheduled after failed and rejected checks too,
    // not only after good ones.
    QCOMPARE(session->periodic_timer().interval(), 1800000);
    QVERIFY(session->periodic_timer().isActive());
    QVERIFY(!session->nexo_action_running());
}

void test_myvel_session::round_without_connector_client_checks_account()
{
    account_services services;
    myvel::account_token_store(prefix).save(services.account_token);
    myvel_api api(services.account.base_url());
    auto session = services.make_session(api, prefix);
    // Destroys the client behind the session's back. The round must then skip the connector step
    // and go on with the account, not stop or use the dead pointer.
    delete session->get_nexo_client().data();

    session->run_background_checks();
    QTRY_COMPARE(services.account.count(feed), 1);
    QCOMPARE(services.account.count(users_me), 1);
    QCOMPARE(services.nexo.total_count(), 0);
}

// A marker stands for a connector action in progress. While at least one exists, a demand for a
// new sign-in is ignored and the token stays; it counts again once the last one is gone.
void test_myvel_session::reauth_ignored_while_any_marker_lives()
{
    account_services services;
    myvel::account_token_store(prefix).save(services.account_token);
    myvel_api api(services.account.base_url());
    auto session = services.make_session(api, prefix);
    vel::nexo::client* client = session->get_nexo_client();
    QSignalSpy invalid(session.get(), &myvel_session::login_token_invalid);

    auto* first = session->get_nexo_action_marker();
    auto* second = session->get_nexo_action_marker();
    // The session is the parent, so a marker nobody released is deleted along with it.
    QCOMPARE(first->parent(), session.get());
    first->deleteLater(); // released late, while the second action still runs
    // Lets the deferred deletion happen, so from here on the second marker alone keeps the action
    // running.
    QTest::qWait(0);
    QVERIFY(session->nexo_action_running());
    emit client->nexo_reauth_required();
    QCOMPARE(invalid.size(), 0);
    QCOMPARE(api.auth_token(), services.account_token);

    delete second;
    QVERIFY(!session->nexo_action_running());
    emit client->nexo_reauth_required();
    // A total of 1 also shows that the demand ignored earlier wasn't kept and delivered
    // afterwards.
    QCOMPARE(invalid.size(), 1);
    QVERIFY(api.auth_token().isEmpty());
}

// Two timers take turns: check_timer holds a requested check, periodic_timer the next regular
// round. Requesting a check leaves the periodic timer off, and running it arms that timer again.
void test_myvel_session::rounds_rearm_the_periodic_timer()
{
    account_services services;
    myvel::account_token_store(prefix).save(services.account_token);
    myvel_api api(services.account.base_url());
    auto session = services.make_session(api, prefix);
    services.sign_in_connector(*session);

    // A negative delay is treated as 0, so the check runs on the next turn of the event loop and
    // not within this call.
    session->run_background_check(-5);
    QVERIFY(session->check_timer().isActive());
    QCOMPARE(session->check_timer().interval(), 0);
    QVERIFY(!session->periodic_timer().isActive());
    QTRY_COMPARE(services.nexo.count("/auth/checkToken"), 1);
    QVERIFY(session->periodic_timer().isActive());
    QCOMPARE(session->periodic_timer().interval(), 1800000);

    session->pause_background_checks();
    QVERIFY(!session->periodic_timer().isActive());
    QVERIFY(!session->check_timer().isActive());
    // A pause stops both timers but doesn't block later requests: this one arms check_timer for a
    // minute, and the periodic timer stays off until the check has run.
    session->run_background_check(60000);
    QCOMPARE(session->check_timer().interval(), 60000);
    QVERIFY(!session->periodic_timer().isActive());
}

// Versions must be compared number by number: 1.10.0 is newer than 1.9.5 because 10 is greater
// than 9, though as text it would sort first. When the running version is locked, the lock is
// reported and the newer version is not offered.
void test_myvel_session::update_signals_data()
{
    QTest::addColumn<QJsonArray>("versions");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<bool>("locked");
    QTest::newRow("newer offered")
        << QJsonArray{QJsonObject{{"version", "1.9.5"}}, QJsonObject{{"version", "1.10.0"}}} << "1.10.0" << false;
    QTest::newRow("running locked")
        << QJsonArray{QJsonObject{{"version", "1.9.5"}, {"locked", true}}, QJsonObject{{"version", "1.10.0"}}}
        << QString() << true;
    QTest::newRow("latest") << QJsonArray{QJsonObject{{"version", "1.9.5"}}} << QString() << false;
}

void test_myvel_session::update_signals()
{
    QFETCH(QJsonArray, versions);
    QFETCH(QString, offered);
    QFETCH(bool, locked);

    account_services services;
    services.account.update_feed = QJsonObject{{"update_url", "https://example.com/get"}, {"versions", versions}};
    myvel_api api(services.account.base_url());
    auto session = services.make_session(api, prefix);
    QSignalSpy available(session.get(), &myvel_session::update_available);
    QSignalSpy locked_spy(session.get(), &myvel_session::version_locked);
    session->check_application_update();
    QTRY_COMPARE(services.account.count(feed), 1);
    // The count above rises when the request arrives, not when its reply has been handled, so the
    // session gets a moment to emit its signals.
    QTest::qWait(50);
    QCOMPARE(available.size(), offered.isEmpty() ? 0 : 1);
    // Reading the first entry of an empty spy would be out of range, hence the condition; the same
    // goes for the locked signal below.
    if (!offered.isEmpty())
        QCOMPARE(available[0], (QVariantList{offered, QUrl("https://example.com/get")}));
    QCOMPARE(locked_spy.size(), locked ? 1 : 0);
    if (locked)
        QCOMPARE(locked_spy[0][0].toUrl(), QUrl("https://example.com/get"));
}


// The AI services wait on the account's id from the token check: a check that brings no answer
// says where and why, and is sent again on a timer until the service answers.
void test_myvel_session::unanswered_check_is_asked_again_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("refused") << "refused" << "Connection refused";
    // The text follows from the settings in the test: a timeout of 200 ms reads as 0.2 s, and a
    // retry count of 0 means one attempt. Change them together.
    QTest::newRow("no answer") << "stall" << "no answer within 0.2 s (attempts: 1)";
    QTest::newRow("500") << "500" << "HTTP 500";
}

void test_myvel_session::unanswered_check_is_asked_again()
{
    // This local string hides the enum of the same name, yet fault::stall below still compiles,
    // since a name in front of :: is looked up only among namespaces and types.
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    account_services services;
    QVERIFY(bl::test::store_token(myvel::account_token_store(prefix), services.account_token));
    myvel_api api(services.account.base_url());
    api.set_default_timeout(200);
    api.set_default_retry_count(0);
    auto session = services.make_session(api, prefix);
    services.sign_in_connector(*session);
    if (fault == "refused")
        QVERIFY(services.account.server().set_refusing(true));
    // The stalled and the 500 reply are queued once, so the repeated check gets the normal answer
    // by itself. The refused connection lasts until the test lifts it.
    if (fault == "stall")
        services.account.script(users_me, {scripted_reply::failing(fault::stall)});
    if (fault == "500")
        services.account.script(users_me, {scripted_reply::json(QJsonObject{}, 500)});

    account_service_watch& watch = session->account_service();
    QSignalSpy unreachable(&watch, &account_service_watch::became_unreachable);
    QSignalSpy reachable(&watch, &account_service_watch::became_reachable);
    session->run_background_checks();
    QTRY_COMPARE_WITH_TIMEOUT(unreachable.size(), 1, 10000);
    QCOMPARE(watch.address(), services.account.base_url());
    QVERIFY2(watch.reason().contains(reason), qPrintable(watch.reason()));
    // A token is stored, but the id is learned only from a check that succeeds, so it is still
    // missing here.
    QVERIFY(!api.get_uid());
    QVERIFY(watch.retry_timer().isActive());

    if (fault == "refused")
        QVERIFY(services.account.server().set_refusing(false));
    // The limit is the delay before the first repeat plus 3 seconds for the check itself.
    QTRY_COMPARE_WITH_TIMEOUT(reachable.size(), 1, account_service_watch::first_retry_ms + 3000);
    QVERIFY(!watch.unreachable());
    QCOMPARE(api.get_uid().value_or(QString()), QStringLiteral("7"));
    QVERIFY(!watch.retry_timer().isActive());

    // Once the id is known a failed check changes nothing for the user.
    QVERIFY(services.account.server().set_refusing(true));
    // The API uses auth_token_invalid for a refused connection as well. The spy serves to tell
    // when the check has ended, so that the watch is examined afterwards.
    QSignalSpy invalid(&api, &myvel_api::auth_token_invalid);
    session->check_myvel_auth_token();
    QVERIFY(invalid.wait(10000));
    QVERIFY(!watch.unreachable());
    QCOMPARE(unreachable.size(), 1);
}

// A key or a click asks again at once, though not sooner than a moment after the last try.
void test_myvel_session::the_users_next_key_asks_at_once()
{
    account_services services;
    QVERIFY(bl::test::store_token(myvel::account_token_store(prefix), services.account_token));
    myvel_api api(services.account.base_url());
    auto session = services.make_session(api, prefix);
    services.sign_in_connector(*session);
    QVERIFY(services.account.server().set_refusing(true));
    account_service_watch& watch = session->account_service();
    QSignalSpy reachable(&watch, &account_service_watch::became_reachable);
    session->run_background_checks();
    QTRY_VERIFY_WITH_TIMEOUT(watch.unreachable(), 10000);
    // The service answers again before any key is sent, so the next check can succeed whenever it
    // goes out.
    QVERIFY(services.account.server().set_refusing(false));

    // The receiver is a plain object unknown to the session, so the watch has to notice key events
    // anywhere in the application.
    QObject target;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&target, &key);
    // This key comes too soon after the failed try: no check goes out and the timer keeps running.
    QVERIFY(watch.retry_timer().isActive());
    // Once the least gap has passed, the same key starts a check at once. With the timer stopped,
    // the success awaited below can only come from that check.
    QTest::qWait(account_service_watch::least_gap_ms);
    QCoreApplication::sendEvent(&target, &key);
    // A check is out: the timer waits for its end.
    QVERIFY(!watch.retry_timer().isActive());
    QTRY_COMPARE_WITH_TIMEOUT(reachable.size(), 1, 2000);
    QVERIFY(api.get_uid());
}

BL_TEST_MAIN(test_myvel_session)
#include "test_myvel_session.moc"
