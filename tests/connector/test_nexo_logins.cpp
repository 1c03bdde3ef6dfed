/*
 * Drives the connector login and the provider login of a client against a fake connector, from the
 * start request through polling to success, failure or deletion. A test queues a plan for how the
 * fake answers, starts the login and lets the event loop run until end_counter has seen the handle
 * end. It then compares the requests the fake recorded with the state left in the client. A login
 * with no queued plan succeeds with the fake's defaults. Connector, plans and client are built
 * anew for each test and data row, so request counts start at zero.
 */
#include "bl_test_main.h"
#include "fake_connector_logins.h"
#include "message_log.h"
#include "connector/nexo_error_code.h"
#include "nexo_test_client.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "nexo_client_test_access.h"

using nexo_access = vel::nexo::client_test_access;

using namespace bl::test;
using vel::nexo::client;
using vel::nexo::handle;
using vel::nexo::request_error;
using plan = fake_connector_logins::plan;
using login_result = fake_connector_logins::login_result;

// Makes plan a metatype, so that a data function can keep one in a column and QFETCH can take it
// out again.
Q_DECLARE_METATYPE(plan)

class test_nexo_logins : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void nexo_login_opens_the_page_and_polls_until_done();
    void nexo_login_start_query_data();
    void nexo_login_start_query();
    void nexo_login_failures_keep_the_old_session_data();
    void nexo_login_failures_keep_the_old_session();
    void interrupted_poll_is_polled_again();
    void provider_login_fills_a_free_connection();
    void provider_login_failures_remove_the_placeholder_data();
    void provider_login_failures_remove_the_placeholder();
    void deleting_the_handle_mid_poll_removes_the_placeholder();
    void rejected_connector_token_is_refreshed_once();

private:
    // Members are destroyed in reverse order: the client goes first, then logins, which was built
    // on the connector, and the connector last.
    std::unique_ptr<fake_connector> nexo;
    std::unique_ptr<fake_connector_logins> logins;
    std::unique_ptr<client> c;
};

// QtTest runs this before each test function and again before each row of a data-driven one.
void test_nexo_logins::init()
{
    // The old client goes before the connector it was talking to is replaced.
    c.reset();
    nexo = std::make_unique<fake_connector>();
    logins = std::make_unique<fake_connector_logins>(*nexo);
    c = std::make_unique<client>();
    c->set_base_url(nexo->base_url());
    // Ten milliseconds between polls keeps the tests quick. Tests that need the deadline to strike
    // lower the 5000 themselves.
    nexo_access::details(*c).login_poll_ms = 10;
    nexo_access::details(*c).login_deadline_ms = 5000;
}

void test_nexo_logins::nexo_login_opens_the_page_and_polls_until_done()
{
    // Two pending answers and then the finished one make three polls, which is the count checked
    // below.
    logins->queue.append(plan().pending(2).expires(3600));
    QSignalSpy redirects(c.get(), &client::login_redirect);
    QPointer<handle> h = c->login_nexo("", "");
    end_counter ends;
    ends.watch(h);
    c->cancel(h); // a login cannot be cancelled
    QTRY_COMPARE(ends.succeeded, 1);
    // Success alone would not show that cancel was ignored; a total of one shows that no second
    // end was reported.
    QCOMPARE(ends.total(), 1);

    QCOMPARE(redirects.size(), 1);
    QCOMPARE(redirects[0][0].toString(), QStringLiteral("nexo"));
    QCOMPARE(redirects[0][1].toUrl(), QUrl("https://login.nexo.example/page"));
    // The start request went to /auth/login/nexo and is not part of this count, so the three are
    // polls.
    QCOMPARE(nexo->count("/auth/login"), 3);
    const recorded_request poll = nexo->requests_to("/auth/login").last();
    QVERIFY(!poll.has_header("Authorization") && !poll.has_header("provider-authorization"));
    QCOMPARE(poll.query().queryItemValue("polling"), QStringLiteral("true"));

    // The fake keeps the tokens it handed out, so the client's session is compared with what was
    // really issued.
    const auto issued = logins->completed.first();
    QCOMPARE(c->get_nexo_access_token(), issued.access_token);
    QCOMPARE(nexo_access::details(*c).nexo_session.refresh_token, issued.refresh_token);
    const qint64 lifetime =
        QDateTime::currentDateTimeUtc().secsTo(nexo_access::details(*c).nexo_session.access_expires_at);
    // The time is measured after the login, so it cannot exceed the 3600 of the plan. The ten
    // seconds below that allow for a slow machine.
    QVERIFY2(lifetime > 3590 && lifetime <= 3600, qPrintable(QString::number(lifetime)));

    // Without "expires_in" the token's own expiry holds (the fake's is two hours).
    QPointer<handle> again = c->login_nexo("", "");
    end_counter again_ends;
    again_ends.watch(again);
    QTRY_COMPARE(again_ends.succeeded, 1);
    const qint64 own = QDateTime::currentDateTimeUtc().secsTo(nexo_access::details(*c).nexo_session.access_expires_at);
    // The same ten-second window, this time below two hours (7200 seconds).
    QVERIFY(own > 7190 && own <= 7200);
}

// An empty hint leaves the idp parameter out altogether. In the other row the space must arrive as
// %20 and the slash as %2F, or the hint would be split or cut on the way.
void test_nexo_logins::nexo_login_start_query_data()
{
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("no hint") << "" << QByteArray("/api/v1/auth/login/nexo?polling=true");
    QTest::newRow("hint") << "my idp/1"
                          << QByteArray("/api/v1/auth/login/nexo?polling=true&idp=my%20idp%2F1");
}

void test_nexo_logins::nexo_login_start_query()
{
    QFETCH(QString, hint);
    // A login with another base URL goes there; an empty one keeps the client's.
    const QString base = nexo->base_url();
    // Pointing the client elsewhere first means the login can reach the fake only through the
    // address passed to login_nexo.
    c->set_base_url("https://elsewhere.example/api/v1");
    // The blanks and the closing slash around the address must be stripped: base_url() has to
    // equal the plain base afterwards.
    QPointer<handle> h = c->login_nexo(" " + base + "/ ", hint);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    QCOMPARE(c->base_url(), base);
    // value(0) yields an empty request if none arrived, so the comparison below fails cleanly
    // instead of reading past the end of the list.
    const recorded_request start = nexo->requests_to("/auth/login/nexo").value(0);
    QTEST(start.target, "target");
    QVERIFY(!start.has_header("Authorization") && !start.has_header("provider-authorization"));
}

// Each row gives a plan and the error the handle must end with. A polls value of -1 means the
// number of polls is not checked, and 0 means the login must end at its start request.
void test_nexo_logins::nexo_login_failures_keep_the_old_session_data()
{
    QTest::addColumn<plan>("how");
    QTest::addColumn<int>("deadline_ms");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("polls");
    const QString failed = "nexo-login-failed";
    QTest::newRow("302 with error") << plan().start_refused(302, "Denied") << 5000 << failed
                                    << int(request_error::api) << 302 << "Denied" << 0;
    // With no error text in the answer, the client builds its own message from the HTTP status.
    QTest::newRow("302 bare") << plan().start_refused(302) << 5000 << failed << int(request_error::api) << 302
                              << "Nexo login was refused (HTTP 302)." << 0;
    // The refusal comes inside an answer with HTTP status 200, so the status does not show the
    // failure. One pending poll and the refused one make two.
    QTest::newRow("poll error without message")
        << plan().pending(1).refused() << 5000 << failed << int(request_error::api) << 200
        << "Nexo login did not complete." << 2;
    QTest::newRow("poll error with message") << plan().refused("User said no") << 5000 << failed
                                             << int(request_error::api) << 200 << "User said no" << 1;
    // How many polls fit into 100 ms depends on the machine, hence -1. The error is of the network
    // kind, yet the status is still 200.
    QTest::newRow("deadline") << plan().never() << 100 << "nexo-login-timeout" << int(request_error::network)
                              << 200 << "Nexo login timed out." << -1;
    // The start itself is answered with 200, but the page address is checked before anything is
    // opened or polled.
    QTest::newRow("page not https") << plan().page("http://login.evil.example/page") << 5000
                                    << "nexo-invalid-response" << int(request_error::api) << 200
                                    << "The login page is not an https address." << 0;
    QTest::newRow("page of another scheme")
        << plan().page("file:///etc/passwd") << 5000 << "nexo-invalid-response" << int(request_error::api)
        << 200 << "The login page is not an https address." << 0;
}

void test_nexo_logins::nexo_login_failures_keep_the_old_session()
{
    QFETCH(plan, how);
    QFETCH(int, deadline_ms);
    QFETCH(int, polls);
    // There has to be a session already, or the last check could not tell a kept session from one
    // that never existed.
    sign_in(*c, *nexo);
    const QString old_token = c->get_nexo_access_token();
    logins->queue.append(how);
    // Must be set before the login starts. In the deadline row it has to stay well below the five
    // seconds QTRY_COMPARE waits by default.
    nexo_access::details(*c).login_deadline_ms = deadline_ms;
    QSignalSpy redirects(c.get(), &client::login_redirect);
    QPointer<handle> h = c->login_nexo("", "");
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QTEST(h->error_code, "code");
    QTEST(int(h->error_kind), "kind");
    QTEST(h->http_status, "status");
    QTEST(h->error_message, "message");
    QCOMPARE(h->error_source, QStringLiteral("nexo"));
    if (polls >= 0)
        QCOMPARE(nexo->count("/auth/login"), polls);
    // A login that ended before its first poll must not have asked anyone to open a page.
    if (polls == 0)
        QCOMPARE(redirects.size(), 0);
    // A failed login leaves the earlier token in use; new tokens replace it only on success.
    QCOMPARE(c->get_nexo_access_token(), old_token);
}

void test_nexo_logins::interrupted_poll_is_polled_again()
{
    // One poll gets an HTTP 503 and the next loses its connection. Both count as interruptions,
    // not as the end of the login, and once the two scripted replies are used up the fake's normal
    // login answers apply again.
    nexo->script("/auth/login", {fake_connector::error_reply(503, "busy", "Try later"),
                                 scripted_reply::failing(fault::accept_then_close)});
    // The log has to exist before the login starts, so that it catches the messages of the failed
    // polls.
    message_log log;
    QPointer<handle> h = c->login_nexo("", "");
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    QVERIFY(log.contains("Nexo login poll interrupted"));
    // The login state must not leak into the log, not even in the message about the interrupted
    // poll.
    for (const QString& line : log.messages())
        QVERIFY2(!line.contains("login-state-"), qPrintable(line));
    QVERIFY(c->has_nexo_session());
}

void test_nexo_logins::provider_login_fills_a_free_connection()
{
    // A provider login needs a connector session; without one it fails before sending anything.
    sign_in(*c, *nexo);
    const QString taken = connect_damsel(*c, *nexo);
    logins->queue.append(plan().pending(1).without_refresh_token());
    QSignalSpy changes(c.get(), &client::provider_session_changed);
    QSignalSpy redirects(c.get(), &client::login_redirect);

    QPointer<handle> h = c->login_provider("vault", "https://vault.example", "wanted-id");
    // A free id is taken as asked. It is already on the handle when login_provider returns, before
    // the event loop has run.
    QCOMPARE(h->login_connection_id, QStringLiteral("wanted-id"));
    QCOMPARE(c->connections().size(), 2); // the placeholder, without a session
    // connections() lists the placeholder as well, while has_connection() says yes only once the
    // connection has a session.
    QVERIFY(!c->has_connection("wanted-id"));
    end_counter ends;
    ends.watch(h);
    c->cancel(h);
    QTRY_COMPARE(ends.succeeded, 1);

    // The start and the polls of a provider login share the path /auth/login, so the first
    // recorded request is the start.
    const recorded_request start = nexo->requests_to("/auth/login").value(0);
    QCOMPARE(start.method, QByteArray("POST"));
    QCOMPARE(start.body, QByteArray("{}"));
    QCOMPARE(
        start.target,
        QByteArray("/api/v1/auth/login?provider=vault&polling=true&serverUrl=https%3A%2F%2Fvault.example"));
    // The start is authorised by the connector token alone, as the new connection has no provider
    // token yet.
    QCOMPARE(start.header("Authorization"), "Bearer " + nexo->access_token.toUtf8());
    QVERIFY(!start.has_header("provider-authorization"));
    QCOMPARE(redirects.size(), 1);
    QCOMPARE(redirects[0][0].toString(), QStringLiteral("vault"));
    // The whole login, from placeholder to finished session, announces a single change.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0][0].toString(), QStringLiteral("vault"));
    QVERIFY(c->has_connection("wanted-id"));
    QCOMPARE(c->get_connection_access_token("wanted-id"), logins->completed.first().access_token);
    QCOMPARE(nexo_access::details(*c).connections.value("wanted-id").refresh_token, QString());
    QCOMPARE(nexo_access::details(*c).connections.value("wanted-id").server_url, QStringLiteral("https://vault.example"));

    // A taken id is never overwritten: the login gets a fresh one.
    QPointer<handle> second = c->login_provider("damsel", "", taken);
    QVERIFY(second->login_connection_id != taken);
    // 36 characters is the length of a UUID written without braces.
    QCOMPARE(second->login_connection_id.size(), 36);
    end_counter second_ends;
    second_ends.watch(second);
    QTRY_COMPARE(second_ends.succeeded, 1);
    QCOMPARE(c->get_connection_access_token(taken), QStringLiteral("dam-access"));
    // The connection from the beginning, wanted-id and the fresh one make three.
    QCOMPARE(c->connections().size(), 3);
}

void test_nexo_logins::provider_login_failures_remove_the_placeholder_data()
{
    QTest::addColumn<plan>("how");
    QTest::addColumn<bool>("signed_in");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // The plan in this row is never used, because the login fails before any request.
    QTest::newRow("no connector session") << plan() << false << "nexo-access-token-missing"
                                          << "No Nexo session. Call init_nexo_session first.";
    QTest::newRow("refused start") << plan().start_refused(303) << true << "nexo-provider-login-failed"
                                   << "Provider login was refused (HTTP 303).";
    QTest::newRow("refused poll") << plan().refused() << true << "nexo-provider-login-failed"
                                  << "Provider login did not complete.";
    QTest::newRow("deadline") << plan().never() << true << "nexo-login-timeout"
                              << "Provider login timed out.";
}

void test_nexo_logins::provider_login_failures_remove_the_placeholder()
{
    QFETCH(plan, how);
    QFETCH(bool, signed_in);
    if (signed_in)
        sign_in(*c, *nexo);
    logins->queue.append(how);
    // Set for all rows, though only the plan that never finishes runs into it.
    nexo_access::details(*c).login_deadline_ms = 200;
    QSignalSpy changes(c.get(), &client::provider_session_changed);
    QPointer<handle> h = c->login_provider("vault", "", "");
    const QString id = h->login_connection_id;
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QTEST(h->error_code, "code");
    QTEST(h->error_message, "message");
    // The placeholder was the only connection, so an empty list shows that it was taken out again.
    QVERIFY(c->connections().isEmpty());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0][0].toString(), QStringLiteral("vault"));
    // The connector session is not touched by a failed provider login, whether there was one or
    // not.
    QCOMPARE(c->has_nexo_session(), signed_in);
    if (!signed_in)
        QCOMPARE(nexo->total_count(), 0);
}

void test_nexo_logins::deleting_the_handle_mid_poll_removes_the_placeholder()
{
    sign_in(*c, *nexo);
    logins->queue.append(plan().never());
    QSignalSpy changes(c.get(), &client::provider_session_changed);
    QPointer<handle> h = c->login_provider("vault", "", "");
    end_counter ends;
    ends.watch(h);
    // The first request is the start, so two or more mean that polling has begun.
    QTRY_VERIFY(nexo->count("/auth/login") >= 2);
    delete h.data();
    // Checked with no event loop in between: deleting the handle removes the placeholder at once.
    QVERIFY(c->connections().isEmpty());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0][0].toString(), QStringLiteral("vault"));
    const int polls = nexo->count("/auth/login");
    // At 10 ms between polls, a login that kept running would add about ten requests in this time.
    QTest::qWait(100);
    QVERIFY(nexo->count("/auth/login") <= polls + 1); // at most the poll already in flight
    // Deleting the handle counts neither as success nor as failure.
    QCOMPARE(ends.total(), 0);
}

void test_nexo_logins::rejected_connector_token_is_refreshed_once()
{
    sign_in(*c, *nexo);
    nexo->refreshed_expiry = QDateTime::currentDateTimeUtc().addSecs(3600);
    const scripted_reply rejected =
        fake_connector::error_reply(401, "nexo-access-token-invalid", "Access token invalid.");
    // One rejection: the client refreshes its token, sends the start again and gets through.
    nexo->script("/auth/login", {rejected});
    QPointer<handle> h = c->login_provider("vault", "", "");
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    QCOMPARE(nexo->count("/auth/refreshToken"), 1);

    // Two rejections: the start is refused again after the refresh, and that second 401 is final.
    // The refresh count then reaches two, one for each login, so there is no endless loop of
    // refreshing.
    nexo->script("/auth/login", {rejected, rejected});
    QPointer<handle> twice = c->login_provider("vault", "", "");
    end_counter twice_ends;
    twice_ends.watch(twice);
    QTRY_COMPARE(twice_ends.failed, 1);
    QCOMPARE(twice->error_code, QStringLiteral("nexo-access-token-invalid"));
    QCOMPARE(twice->http_status, 401);
    QCOMPARE(nexo->count("/auth/refreshToken"), 2);
    QVERIFY(!c->has_connection(twice->login_connection_id));
}

BL_TEST_GUILESS_MAIN(test_nexo_logins)
#include "test_nexo_logins.moc"

