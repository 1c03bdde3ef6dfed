/*
 * Tests the account client against a fake HTTP service: retries and time-outs, how replies are
 * sorted into errors, the headers sent, the disabled and deprecation notices, and the limits set
 * by the network layer. A typical test scripts the replies for a path, sends a request, waits with
 * wait_done for the result's signal, and then reads the result's fields and the requests the
 * service recorded. Each test makes its own service and client, so address, token and time-out
 * settings do not carry over; the message box handler is shared and is cleared after each test.
 */
#include "account/api_result.h"
#include "fake_account_service.h"
#include "account/myvel_api.h"

#include "bl_test_main.h"
#include "vel/ui/message_box.h"

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTest>

using bl::test::fake_account_service;
using bl::test::fault;
using bl::test::scripted_reply;
using myvel::api_result;
using myvel::myvel_api;

// Makes the type usable as a test data column and in QFETCH. The macro must stand outside any
// namespace.
Q_DECLARE_METATYPE(bl::test::scripted_reply)

namespace {

const QString probe_path = QStringLiteral("/probe");

// Waits for the result's one `done` and checks that no second one follows.
bool wait_done(api_result* result)
{
    // The spy is attached after the request was made, and wait() counts only a signal that arrives
    // while it waits. A done emitted inside the request call itself would therefore look like a
    // time-out.
    QSignalSpy spy(result, &api_result::done);
    if (!spy.wait(15000))
        return false;
    // A second done would arrive in these 20 ms and make the count 2. The result must outlive its
    // signal, because the callers read its fields after this returns.
    QTest::qWait(20);
    return spy.size() == 1;
}

} // namespace

class test_myvel_api : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void stalled_request_is_retried_with_growing_pauses();
    void retry_count_zero_makes_one_attempt();
    void refused_connection_fails_at_once();
    void reply_classification_data();
    void reply_classification();
    void request_headers();
    void disabled_api_ends_request_unread();
    void deprecation_date_warns_once_per_run();
    void unsupported_operation_gives_null();
    void network_rules_data();
    void network_rules();
};

void test_myvel_api::initTestCase()
{
    // request_headers expects this version in the User-Agent header.
    QCoreApplication::setApplicationVersion("1.9.5");
}

void test_myvel_api::cleanup()
{
    // The handler may capture a list local to the test that has just ended.
    vel::message_box::scripted_answer = nullptr;
}

void test_myvel_api::stalled_request_is_retried_with_growing_pauses()
{
    fake_account_service service;
    // Six stalled replies are scripted for five expected attempts, so a sixth attempt would stall
    // as well and show in the count.
    service.script(probe_path, QList<scripted_reply>(6, scripted_reply::failing(fault::stall)));
    myvel_api api(service.base_url());
    const int timeout = 100;
    api.set_default_timeout(timeout);

    api_result* result = api.api_get(service.base_url() + probe_path);
    QVERIFY(result);
    QVERIFY(wait_done(result));
    QCOMPARE(result->error, myvel::api_timeout);
    QVERIFY(result->error_text.isEmpty());
    QCOMPARE(service.count(probe_path), 5);

    // Each gap is the attempt's time-out plus at least the pause before the next one.
    const QList<qint64> times = service.server().request_times();
    // The pause doubles up to a limit: after 800 comes 1000, not 1600. With the 100 ms time-out
    // and 20 ms of slack for timers, the gaps must be at least 280, 480, 880 and 1080 ms.
    const QList<int> pauses{200, 400, 800, 1000};
    for (int i = 0; i < pauses.size(); ++i)
        QVERIFY2(times.at(i + 1) - times.at(i) >= pauses.at(i) + timeout - 20,
                 qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(times.at(i + 1) - times.at(i))));
}

void test_myvel_api::retry_count_zero_makes_one_attempt()
{
    fake_account_service service;
    service.script(probe_path, QList<scripted_reply>(3, scripted_reply::failing(fault::stall)));
    myvel_api api(service.base_url());
    // The last two arguments are the time-out in milliseconds and the retry count, given for this
    // request alone in place of the defaults.
    api_result* result = api.api_get(service.base_url() + probe_path, {}, 100, 0);
    QVERIFY(wait_done(result));
    QCOMPARE(result->error, myvel::api_timeout);
    QCOMPARE(service.count(probe_path), 1);
}

void test_myvel_api::refused_connection_fails_at_once()
{
    fake_account_service service;
    QVERIFY(service.server().set_refusing(true));
    myvel_api api(service.base_url());
    api.set_default_timeout(5000);
    api_result* result = api.api_get(service.base_url() + probe_path);
    QVERIFY(wait_done(result));
    // The error kind tells a refused connection from a time-out, which would give api_timeout and
    // an empty text.
    QCOMPARE(result->error, myvel::api_network_error);
    QVERIFY(result->error_text.startsWith("Network error "));
    // No reply came, so there is no HTTP status, and the service has no request on record.
    QCOMPARE(result->http_status, -1);
    QCOMPARE(service.total_count(), 0);
}

void test_myvel_api::reply_classification_data()
{
    QTest::addColumn<scripted_reply>("reply");
    QTest::addColumn<int>("error");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("has_document");
    QTest::addColumn<QString>("text_part");

    const QJsonObject object{{"message", "hello"}};
    // A JSON reply counts as success even with status 404; the caller has to look at http_status
    // to tell the two apart.
    QTest::newRow("200 JSON") << scripted_reply::json(object) << 0 << 200 << true << QString();
    QTest::newRow("404 JSON") << scripted_reply::json(object, 404) << 0 << 404 << true << QString();
    // A body that is not JSON, or is empty, gives error 4 whether the status is 404 or 200. The
    // status is still reported.
    QTest::newRow("404 HTML") << fake_account_service::html(404) << 4 << 404 << false
                              << QString("Failed to parse server response:");
    QTest::newRow("200 empty") << scripted_reply::raw({}, 200) << 4 << 200 << false
                               << QString("Failed to parse server response:");
    // A refusal has an error of its own but keeps its document, so the caller can read the
    // service's message.
    QTest::newRow("401 JSON") << fake_account_service::refusal(401, "no") << 5 << 401 << true << QString();
    QTest::newRow("403 JSON") << fake_account_service::refusal(403, "no") << 5 << 403 << true << QString();
    // From a server error no document is kept, even when the body is valid JSON as in this row.
    QTest::newRow("500") << scripted_reply::json(object, 500) << 1 << 500 << false << QString("HTTP 500: ");
    QTest::newRow("503 HTML") << fake_account_service::html(503) << 1 << 503 << false << QString("HTTP 503: ");
    // A dropped connection shares error 1 with the server errors; the status -1 and the text tell
    // them apart.
    QTest::newRow("dropped") << scripted_reply::failing(fault::accept_then_close) << 1 << -1 << false
                             << QString("Network error ");
}

void test_myvel_api::reply_classification()
{
    QFETCH(scripted_reply, reply);
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(bool, has_document);
    QFETCH(QString, text_part);

    fake_account_service service;
    // Qt sends a request once more itself when the connection closes before any answer.
    service.script(probe_path, QList<scripted_reply>(2, reply));
    myvel_api api(service.base_url());
    // Retry count 0 keeps the client from repeating the request, so the first reply decides the
    // result.
    api_result* result = api.api_get(service.base_url() + probe_path, {}, 5000, 0);
    QVERIFY(wait_done(result));
    QCOMPARE(int(result->error), error);
    QCOMPARE(result->http_status, status);
    QCOMPARE(!result->document.isNull(), has_document);
    QVERIFY2(result->error_text.contains(text_part), qPrintable(result->error_text));
    if (status == 500)
        QCOMPARE(result->http_reason, QString("Internal Server Error"));
    // The dropped row is left out, because Qt's own repeat can bring a second request to the
    // service.
    if (status != -1)
        QCOMPARE(service.count(probe_path), 1);
}

void test_myvel_api::request_headers()
{
    fake_account_service service;
    myvel_api api(service.base_url());
    const QString url = service.base_url() + probe_path;

    // Each request is awaited before the next is sent, so the recorded order matches the order of
    // the calls and the indexes below can be relied on.
    QVERIFY(wait_done(api.api_get(url)));
    // The raw request is given its token directly, before the client has one stored.
    QVERIFY(wait_done(api.api_raw_request(QNetworkAccessManager::PostOperation, url, "{}", "given")));
    api.set_auth_token("stored");
    QVERIFY(wait_done(api.api_get(url)));
    // A token passed with the call takes precedence over the stored one.
    QVERIFY(wait_done(api.api_post(url, "{}", "own")));
    // The raw request does not fall back to the stored token: with an empty token it sends no
    // token header at all, unlike api_get above.
    QVERIFY(wait_done(api.api_raw_request(QNetworkAccessManager::GetOperation, url, {}, {})));

    const auto requests = service.requests_to(probe_path);
    QCOMPARE(requests.size(), 5);
    const QByteArray agent =
        QStringLiteral("Nexo Brightloom/1.9.5 (%1)").arg(QSysInfo::prettyProductName()).toUtf8();
    for (const auto& request : requests) {
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("User-Agent"), agent);
    }
    QVERIFY(!requests[0].has_header("Authentication-Token"));
    QVERIFY(!requests[0].has_header("Content-Type"));
    QCOMPARE(requests[1].header("Authentication-Token"), QByteArray("given"));
    QCOMPARE(requests[1].header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(requests[1].body, QByteArray("{}"));
    QCOMPARE(requests[2].header("Authentication-Token"), QByteArray("stored"));
    QCOMPARE(requests[3].header("Authentication-Token"), QByteArray("own"));
    QVERIFY(!requests[4].has_header("Authentication-Token"));
}

void test_myvel_api::disabled_api_ends_request_unread()
{
    fake_account_service service;
    // The mixed case of the header value shows that it is matched without regard to case.
    service.script(probe_path, {scripted_reply::json(QJsonObject{{"a", 1}}).with_header("X-VEL-Disabled", "yEs")});
    myvel_api api(service.base_url());
    api_result* result = api.api_get(service.base_url() + probe_path);
    QVERIFY(wait_done(result));
    QCOMPARE(result->error, myvel::api_disabled);
    QCOMPARE(result->error_string(), QString("API Disabled"));
    // The reply was valid JSON with status 200, yet the document stays null: the header outranks
    // the content, and only the status is passed on.
    QVERIFY(result->document.isNull());
    QCOMPARE(result->http_status, 200);
}

void test_myvel_api::deprecation_date_warns_once_per_run()
{
    QStringList titles;
    // Closes the warning at once, so that nobody has to click, and keeps its title for the count
    // at the end.
    vel::message_box::scripted_answer = [&titles](QDialog* dialog) {
        titles.append(dialog->windowTitle());
        dialog->accept();
    };
    fake_account_service service;
    // A date that lies ahead, here by 30 days, only warns: both requests below still succeed and
    // deliver their documents.
    service.disabled_header = QDate::currentDate().addDays(30).toString(Qt::ISODate).toLatin1();
    service.script(probe_path, QList<scripted_reply>(2, scripted_reply::json(QJsonObject{{"a", 1}})));
    myvel_api api(service.base_url());
    for (int i = 0; i < 2; ++i) {
        api_result* result = api.api_get(service.base_url() + probe_path);
        QVERIFY(wait_done(result));
        QCOMPARE(result->error, myvel::api_no_error);
        QCOMPARE(result->document.object().value("a").toInt(), 1);
    }
    // Two requests carried the date, but one title is expected, since the warning is not repeated.
    QCOMPARE(titles, QStringList{"Application needs to be updated!"});
}

void test_myvel_api::unsupported_operation_gives_null()
{
    myvel_api api("http://127.0.0.1:9");
    // The expected message must be announced before the call that logs it; the test also fails if
    // the message never comes. 6 is Qt's value for CustomOperation.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Unsupported operation 6\\.$"));
    // The caller gets null and not a result with an error, so there is no done signal to wait for.
    QVERIFY(!api.api_raw_request(QNetworkAccessManager::CustomOperation, "http://127.0.0.1:9/x", {}, {}));
}

// The network layer's rules, seen through the account client: the token never
// reaches another origin, nothing leaves over plain http to another machine, and
// an oversized reply fails; each says why in the result's text.
void test_myvel_api::network_rules_data()
{
    // case_name selects the set-up in network_rules, text_part is looked for in the signal's text,
    // and log_line is a pattern for the logged warning. The port is matched as digits because it
    // is known only at run time.
    QTest::addColumn<QString>("case_name");
    QTest::addColumn<QString>("text_part");
    QTest::addColumn<QString>("log_line");
    QTest::newRow("redirect to another origin")
        << "redirect" << "Network error 11: Refused to follow a redirect from http://127.0.0.1:"
        << "^Refused to follow a redirect from http://127\\.0\\.0\\.1:\\d+ to http://127\\.0\\.0\\.2:";
    QTest::newRow("plain http elsewhere")
        << "plain http" << "Network error 301: Refused to send a request over plain http to \"account.example\""
        << "^Refused to send a request over plain http";
    QTest::newRow("oversized reply") << "oversized" << "is larger than 8 MiB and was refused"
                                     << "is larger than 8 MiB and was refused$";
}

void test_myvel_api::network_rules()
{
    QFETCH(QString, case_name);
    QFETCH(QString, text_part);
    QFETCH(QString, log_line);
    fake_account_service service;
    // A second loopback address on the same machine is already another origin. This server would
    // answer properly, so only the client's refusal keeps its request count at 0.
    bl::test::fake_http_server elsewhere(QHostAddress("127.0.0.2"));
    elsewhere.route("*", "/app-api/v1/users/me", scripted_reply::json(QJsonObject{{"id", "x"}}));
    QString base = service.base_url();
    // The redirect points at the second server, and the plain http case replaces the base address
    // itself. The oversized body is 9 MiB of spaces followed by {}, which is still valid JSON, so
    // only its size can make it fail.
    if (case_name == "redirect")
        service.script("/app-api/v1/users/me", {scripted_reply::raw({}, 302).with_header(
                                                   "Location", elsewhere.url("/app-api/v1/users/me").toEncoded())});
    else if (case_name == "plain http")
        base = "http://account.example";
    else
        service.script("/app-api/v1/users/me",
                       {scripted_reply::raw(QByteArray(9 * 1024 * 1024, ' ') + "{}", 200, "application/json")});
    myvel_api api(base);
    api.set_auth_token("account-s3cret");
    // The signal also reports network failures, not just rejected tokens; its first argument tells
    // which, and its third holds the text.
    QSignalSpy invalid(&api, &myvel_api::auth_token_invalid);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(log_line));
    api.check_auth_token({});
    QVERIFY(invalid.wait(15000));
    QCOMPARE(invalid.first().at(0).value<myvel::api_error>(), myvel::api_network_error);
    const QString text = invalid.first().at(2).toString();
    QVERIFY2(text.contains(text_part), qPrintable(text));
    // The text may be shown or logged, so it must not contain the token.
    QVERIFY(!text.contains("s3cret"));
    QCOMPARE(elsewhere.request_count(), 0);
    // The plain http request is stopped before it is sent. The other two reach the service exactly
    // once, which shows that these failures are not retried although the default retry count
    // applies.
    QCOMPARE(service.count("/app-api/v1/users/me"), case_name == "plain http" ? 0 : 1);
}

// The class is declared in a source file, so the moc output for its Q_OBJECT macro has to be
// included at the end.
BL_TEST_MAIN(test_myvel_api)
#include "test_myvel_api.moc"
