/*
 * Sends real myvel_api calls to a fake account service and checks both ends: the requests the
 * service recorded, and the signals and user id the API is left with. Each network test builds its
 * own service and an API pointed at its base_url(), so recorded requests and scripted replies
 * don't carry over. Replies are the service's normal answers unless a test queues others for a
 * path with script(). Answers arrive through the event loop, so a test starts a call, waits for
 * its signal and only then reads the records.
 */
#include "fake_account_service.h"
#include "account/myvel_api.h"

#include "bl_test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using bl::test::fake_account_service;
using bl::test::fault;
using bl::test::scripted_reply;
using myvel::api_result;
using myvel::myvel_api;

// QTest keeps table cells as QVariant, so a scripted_reply column needs this declaration, and it
// has to stand outside any namespace.
Q_DECLARE_METATYPE(bl::test::scripted_reply)

namespace {

const QString user_path = QStringLiteral("/app-api/v1/users/me");
const QString feed_path = QStringLiteral("/updates/nexo-brightloom.json");

// A body that isn't a JSON object gives an empty object, so a malformed request fails the
// comparison with the expected keys.
QJsonObject body_json(const bl::test::recorded_request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// Qt Test runs the private slots in the order declared here; a slot ending in _data fills the
// table for the test of the same name, which then runs once per row.
class test_myvel_requests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void sign_in_bodies();
    void token_check_valid_sets_user();
    void token_check_refusals_data();
    void token_check_refusals();
    void update_slug_data();
    void update_slug();
    void update_feed_entries_and_defaults();
    void update_check_timeout_reports_failure_once();
};

void test_myvel_requests::initTestCase()
{
    QCoreApplication::setApplicationVersion("1.9.5");
}

void test_myvel_requests::sign_in_bodies()
{
    fake_account_service service;
    myvel_api api(service.base_url());
    api.set_auth_token("stored");
    // The calls are started together without waiting. The checks below index the two Nexo requests
    // in the order they were started.
    QList<api_result*> results{api.login("ann@example.com", "pw"), api.login_with_nexo("nexo-1", "brightloom-desktop"),
                               api.login_with_nexo("nexo-2", {})};
    int finished = 0;
    for (api_result* result : results)
        connect(result, &api_result::done, this, [&finished] { ++finished; });
    // Counts finished calls whatever their outcome, since this test is about what was sent.
    QTRY_COMPARE_WITH_TIMEOUT(finished, 3, 5000);

    const auto logins = service.requests_to("/api/auth/login");
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins[0].target, QByteArray("/api/auth/login?include_auth_token"));
    // Comparing raw bytes also pins the key order and the compact form, which the object
    // comparisons below leave open.
    QCOMPARE(logins[0].body, QByteArray(R"({"email":"ann@example.com","password":"pw"})"));
    QCOMPARE(logins[0].header("Authentication-Token"), QByteArray("stored"));

    const auto nexo = service.requests_to("/app-api/v1/nexo/login");
    QCOMPARE(nexo.size(), 2);
    QCOMPARE(body_json(nexo[0]), (QJsonObject{{"access_token", "nexo-1"}, {"platform", "brightloom-desktop"}}));
    // An empty platform must leave its key out altogether, not send an empty string.
    QCOMPARE(body_json(nexo[1]), (QJsonObject{{"access_token", "nexo-2"}}));
    QCOMPARE(nexo[1].header("Content-Type"), QByteArray("application/json"));
}

void test_myvel_requests::token_check_valid_sets_user()
{
    fake_account_service service;
    // The third field is left empty and must come back as an empty string in the middle of the
    // signal's arguments.
    const QString token = service.add_account({"42", "ann@example.com", {}, "Lee", "pw"});
    myvel_api api(service.base_url());
    QVERIFY(!api.get_uid());

    QSignalSpy valid(&api, &myvel_api::auth_token_valid);
    api.check_auth_token(token);
    QVERIFY(valid.wait(5000));
    QCOMPARE(valid[0], (QVariantList{"ann@example.com", QString(), "Lee"}));
    QCOMPARE(api.get_uid(), std::optional<QString>("42"));
    QCOMPARE(service.requests_to(user_path)[0].header("Authentication-Token"), token.toUtf8());
}

// Both 401 and 403 give error 5, but only 401 drops the user id learned earlier. The 418 row shows
// that a reply can be reported as invalid while its error is 0, "No error".
void test_myvel_requests::token_check_refusals_data()
{
    QTest::addColumn<scripted_reply>("reply");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("user_kept");

    QTest::newRow("401") << fake_account_service::refusal(401, "Not authorized") << 5 << "Not authorized" << false;
    QTest::newRow("403") << fake_account_service::refusal(403, "Forbidden") << 5 << "Not authorized" << true;
    QTest::newRow("418 JSON") << scripted_reply::json(QJsonObject{}, 418) << 0 << "No error" << true;
    QTest::newRow("500") << scripted_reply::json(QJsonObject{}, 500) << 1 << "Network error" << true;
}

void test_myvel_requests::token_check_refusals()
{
    QFETCH(scripted_reply, reply);
    QFETCH(int, error);
    QFETCH(QString, name);
    QFETCH(bool, user_kept);

    fake_account_service service;
    const QString token = service.add_account({"42", "ann@example.com", "Ann", "Lee", "pw"});
    myvel_api api(service.base_url());
    // Without retries the single scripted reply settles the check; a second attempt could get the
    // normal, valid answer.
    api.set_default_retry_count(0);
    QSignalSpy valid(&api, &myvel_api::auth_token_valid);
    api.check_auth_token(token);
    QVERIFY(valid.wait(5000));

    // Queued only after a valid check has set the id, so that there is an id to keep or lose.
    service.script(user_path, {reply});
    QSignalSpy invalid(&api, &myvel_api::auth_token_invalid);
    api.check_auth_token(token);
    QVERIFY(invalid.wait(5000));
    QCOMPARE(invalid[0][0].value<myvel::api_error>(), myvel::api_error(error));
    QCOMPARE(invalid[0][1].toString(), name);
    QCOMPARE(api.get_uid().has_value(), user_kept);
}

// The ampersand turns into "and" with no separator, so "R&D" gives "randd". Runs of spaces and
// symbols shrink to one hyphen, while an underscore stays.
void test_myvel_requests::update_slug_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("slug");
    QTest::newRow("ampersand") << "R&D Tool 2" << "randd-tool-2";
    QTest::newRow("brightloom") << "Nexo Brightloom" << "nexo-brightloom";
    QTest::newRow("runs and symbols") << "A -- B!  c_d" << "a-b-c_d";
}

void test_myvel_requests::update_slug()
{
    QFETCH(QString, name);
    QFETCH(QString, slug);
    QCOMPARE(myvel_api::update_slug(name), slug);
}

void test_myvel_requests::update_feed_entries_and_defaults()
{
    fake_account_service service;
    // The first entry names only its version, to show the defaults: not locked, and available. The
    // second sets both flags to the opposite.
    service.update_feed = QJsonObject{
        {"update_url", "https://example.com/get"},
        {"versions", QJsonArray{QJsonObject{{"version", "1.10.0"}},
                                QJsonObject{{"version", "1.9.5"}, {"locked", true}, {"available", false}}}}};
    myvel_api api(service.base_url());
    api.set_auth_token("stored");
    QSignalSpy done(&api, &myvel_api::update_check_done);
    api.check_for_updates();
    QVERIFY(done.wait(5000));
    QCOMPARE(service.requests_to(feed_path).size(), 1);
    QCOMPARE(service.requests_to(feed_path)[0].header("Authentication-Token"), QByteArray("stored"));

    QVERIFY(done[0][0].toBool());
    const auto result = done[0][1].value<myvel_api::UpdateResult>();
    QCOMPARE(result.update_url, QString("https://example.com/get"));
    QCOMPARE(result.versions.size(), 2);
    QCOMPARE(result.versions[0].version, QString("1.10.0"));
    QVERIFY(!result.versions[0].locked);
    QVERIFY(result.versions[0].available);
    QVERIFY(result.versions[1].locked);
    QVERIFY(!result.versions[1].available);
}

void test_myvel_requests::update_check_timeout_reports_failure_once()
{
    fake_account_service service;
    // One retry means two attempts, as the final count checks. The third stalled reply makes sure
    // a surplus attempt would find no quick answer either.
    service.script(feed_path, QList<scripted_reply>(3, scripted_reply::failing(fault::stall)));
    myvel_api api(service.base_url());
    api.set_default_timeout(50);
    api.set_default_retry_count(1);
    QSignalSpy done(&api, &myvel_api::update_check_done);
    api.check_for_updates();
    QVERIFY(done.wait(5000));
    // Leaves time for a second, unwanted signal to show up before counting.
    QTest::qWait(50);
    QCOMPARE(done.size(), 1);
    QVERIFY(!done[0][0].toBool());
    QVERIFY(done[0][1].value<myvel_api::UpdateResult>().versions.isEmpty());
    QCOMPARE(service.count(feed_path), 2);
}

// The Q_OBJECT class is defined in this .cpp, so the moc include below has to come after it: the
// generated code needs the full class.
BL_TEST_MAIN(test_myvel_requests)
#include "test_myvel_requests.moc"
