/*
 * Sets up fakes of the account service and the connector for tests and hands out sessions bound to
 * them. A test either makes a session of its own or uses the process-wide pair, which is built
 * once and put back to a signed-out state on each call. The session and the credential store
 * answer later, so the helpers run the event loop until the answer is there or a time limit ends
 * the wait.
 */
#include "account_services.h"

#include "async_result.h"
#include "account/account_token_store.h"

#include "account/myvel_api.h"
#include "account/myvel_session.h"
#include "connector/nexo_client.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QSettings>
#include <QUuid>

namespace bl::test {

const QString account_services::email = QStringLiteral("ann@example.com");

account_services::account_services()
{
    account_token = account.add_account({"7", email, "Ann", "Lee", "secret"});
    // The session is issued before its access token is read below, where the account service is
    // told which user that token belongs to.
    nexo.issue_session(QDateTime::currentDateTimeUtc().addSecs(3600));
    account.accept_nexo_token(nexo.access_token, email);
    nexo.on("/auth/checkToken", fake_connector::auth::nexo, [](const recorded_request&) {
        return scripted_reply::json(QJsonObject{{"user", "Ann Lee"}, {"account", "Studio"}});
    });
}

std::unique_ptr<myvel::myvel_session> account_services::make_session(myvel::myvel_api& api,
                                                                     const QString& key_prefix)
{
    auto session = std::make_unique<myvel::myvel_session>(&api, QString(), key_prefix);
    session->create_nexo_client(nexo.base_url());
    wait_until_loaded(*session);
    return session;
}

bool store_token(const myvel::account_token_store& store, const QString& token)
{
    return await_result<bool>([&](QObject* context, auto done) { store.save(token, context, done); });
}

QString stored_token(const myvel::account_token_store& store, QSettings& account_settings)
{
    return await_result<QString>([&](QObject* context, auto done) { store.load(account_settings, context, done); });
}

bool wait_until_loaded(const myvel::myvel_session& session)
{
    // qWaitFor handles events while it waits, so the asynchronous load can go on; it gives up
    // after 20 seconds.
    return QTest::qWaitFor([&session] { return !session.loading_stored_state(); }, 20000);
}

void account_services::sign_in_connector(myvel::myvel_session& session)
{
    session.get_nexo_client()->init_nexo_session(nexo.base_url(), nexo.access_token, nexo.refresh_token);
}

QString fresh_key_prefix()
{
    // Id128 gives 32 hex digits without braces or hyphens, of which the first 12 are kept, as in
    // "test-3f9a0c51d27e/".
    return QStringLiteral("test-%1/").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

void clear_settings()
{
    QSettings application(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    application.clear();
    // An empty application name selects the settings shared by the whole organization, which the
    // first clear does not touch.
    QSettings account(QCoreApplication::organizationName(), QString());
    account.clear();
}

} // namespace bl::test

#include "connector/nexo_process_credential_store.h"

#include <QTimer>

namespace bl::test {

myvel::myvel_session& process_session(account_services& services)
{
    // One prefix serves the whole process, since the session that gets it is made only on the
    // first call.
    static const QString prefix = fresh_key_prefix();
    if (!myvel::myvel_api::instance()) {
        myvel::myvel_api::init(services.account.base_url());
        myvel::myvel_session::init(QStringLiteral(":/images/logo.png"), prefix);
    }
    myvel::myvel_api* api = myvel::myvel_api::instance();
    myvel::myvel_session* session = myvel::myvel_session::instance();
    wait_until_loaded(*session);
    // With one attempt of at most 200 ms, a test that meets a stalled request does not wait
    // through the retries.
    api->set_default_timeout(200);
    api->set_default_retry_count(0);
    api->set_auth_token({});
    session->token_store().remove();
    session->pause_background_checks();
    clear_settings();
    if (vel::nexo::client* client = session->get_nexo_client()) {
        client->clear_nexo_and_provider_sessions();
        client->set_base_url(services.nexo.base_url());
    }
    services.account.clear_scripts();
    services.account.omit_auth_token = false;
    // The records are cleared last, so requests already recorded during the wait and the reset do
    // not count in the test.
    services.account.server().clear_records();
    services.nexo.server().clear_records();
    return *session;
}

bool quits_within(const std::function<void()>& action, int timeout_ms)
{
    bool timed_out = false;
    // quit() has no effect before exec() runs, so the action is queued to start inside the loop.
    QTimer::singleShot(0, action);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&timed_out] {
        timed_out = true;
        QCoreApplication::quit();
    });
    guard.start(timeout_ms);
    QCoreApplication::exec();
    return !timed_out;
}

} // namespace bl::test
