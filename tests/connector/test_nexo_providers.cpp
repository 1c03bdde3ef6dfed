/*
 * Checks the calls that list providers, check the token and fetch provider info, each against a
 * fake connector. init leaves the client with a connector session and one provider connection,
 * stored without sending a request, so a test can take one of them away and still expect a request
 * count of zero. Replies scripted for a path are used first; after that the standard endpoints
 * answer. The tests look at which token goes into which header, what is read from the answer and
 * how often a dropped request is tried.
 */
#include "bl_test_main.h"
#include "nexo_test_client.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTest>

#include "nexo_client_test_access.h"

using nexo_access = vel::nexo::client_test_access;

using namespace bl::test;
using vel::nexo::client;
using vel::nexo::handle;
using vel::nexo::request_error;

class test_nexo_providers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void provider_list_in_either_form_data();
    void provider_list_in_either_form();
    void token_check_sends_the_connector_token_twice();
    void no_session_sends_nothing_data();
    void no_session_sends_nothing();
    void dropped_connection_is_tried_per_budget_data();
    void dropped_connection_is_tried_per_budget();

private:
    QPointer<handle> start(const QString& operation);

    std::unique_ptr<fake_connector> nexo;
    std::unique_ptr<client> c;
    QString connection;
};

// The endpoints and both sessions are set up again for every row, so a session removed in one row
// is back in the next.
void test_nexo_providers::init()
{
    c.reset();
    nexo = std::make_unique<fake_connector>();
    c = std::make_unique<client>();
    add_standard_endpoints(*nexo);
    sign_in(*c, *nexo);
    connection = connect_damsel(*c, *nexo);
}

// Maps the names used in the data tables to calls. A name it does not know ends up as
// get_provider_info, so a misspelt row would test the wrong call.
QPointer<handle> test_nexo_providers::start(const QString& operation)
{
    if (operation == "list_providers")
        return c->list_providers();
    if (operation == "check_token")
        return c->check_token();
    return c->get_provider_info(connection);
}

// The list may be a bare array or sit under "providers". An entry without "id" takes its id from
// "provider", as vault does in the first row.
void test_nexo_providers::provider_list_in_either_form_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("bare array") << QByteArray(R"([{"id":"damsel","name":"Damsel"},{"provider":"vault"}])")
                                << QStringList{"damsel", "vault"};
    QTest::newRow("object") << QByteArray(R"({"providers":[{"id":"damsel"}]})") << QStringList{"damsel"};
    QTest::newRow("empty list") << QByteArray(R"({"providers":[]})") << QStringList{};
    // An answer that is not JSON is no failure: the call succeeds with an empty list.
    QTest::newRow("not JSON") << QByteArray("<html>") << QStringList{};
}

void test_nexo_providers::provider_list_in_either_form()
{
    QFETCH(QByteArray, body);
    // Replaces the standard endpoint registered in init. The body is captured by value because the
    // handler stays with the connector after this function has returned.
    nexo->on("/auth/providers", fake_connector::auth::nexo,
             [body](const recorded_request&) { return scripted_reply::raw(body, 200, "application/json"); });
    QPointer<handle> h = c->list_providers();
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    QStringList ids;
    for (const auto& p : h->providers)
        ids << p.id;
    // The lists are compared in order, so the providers must keep the order of the answer.
    QTEST(ids, "ids");
    const recorded_request sent = nexo->requests_to("/auth/providers").value(0);
    QVERIFY(sent.has_header("Authorization"));
    // The list belongs to the connector, so no provider token goes with it although a connection
    // exists.
    QVERIFY(!sent.has_header("provider-authorization"));
}

void test_nexo_providers::token_check_sends_the_connector_token_twice()
{
    // This one answer has neither user nor account. It is used up by the first check, and the
    // second one gets the standard answer with the user ada.
    nexo->script("/auth/checkToken", {scripted_reply::json(QJsonObject{{"other", 1}})});
    QPointer<handle> h = c->check_token();
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    const recorded_request sent = nexo->requests_to("/auth/checkToken").value(0);
    const QByteArray bearer = "Bearer " + c->get_nexo_access_token().toUtf8();
    QCOMPARE(sent.header("Authorization"), bearer);
    QCOMPARE(sent.header("provider-authorization"), bearer);
    // A profile is set even when the answer names nobody; its fields are then empty.
    QVERIFY(h->profile);
    QVERIFY(h->profile->user.isEmpty() && h->profile->account.isEmpty());

    QPointer<handle> named = c->check_token();
    end_counter named_ends;
    named_ends.watch(named);
    QTRY_COMPARE(named_ends.succeeded, 1);
    QCOMPARE(named->profile->user, QStringLiteral("ada"));

    QPointer<handle> info = c->get_provider_info(connection);
    end_counter info_ends;
    info_ends.watch(info);
    QTRY_COMPARE(info_ends.succeeded, 1);
    QCOMPARE(info->provider_info->value("name").toString(), QStringLiteral("Damsel"));
    // Here the second header carries the token of the connection, unlike in the token check, where
    // both carry the connector's.
    QCOMPARE(nexo->requests_to("/system/providerInfo").value(0).header("provider-authorization"),
             QByteArray("Bearer dam-access"));
}

// With keep_nexo false the connector session is removed and the connection stays; with true it is
// the other way round. The expected kind names the session that is missing.
void test_nexo_providers::no_session_sends_nothing_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("keep_nexo");
    QTest::addColumn<int>("kind");
    QTest::newRow("providers") << "list_providers" << false << int(request_error::nexo_session);
    QTest::newRow("token check") << "check_token" << false << int(request_error::nexo_session);
    QTest::newRow("info without nexo") << "get_provider_info" << false << int(request_error::nexo_session);
    QTest::newRow("info without connection")
        << "get_provider_info" << true << int(request_error::provider_session);
}

void test_nexo_providers::no_session_sends_nothing()
{
    QFETCH(QString, operation);
    QFETCH(bool, keep_nexo);
    if (keep_nexo)
        c->remove_connection(connection);
    else
        c->clear_nexo_session();
    QPointer<handle> h = start(operation);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QTEST(int(h->error_kind), "kind");
    // Nothing was sent in init either, so zero covers the whole life of this connector.
    QCOMPARE(nexo->total_count(), 0);
}

// The requests column is the number of attempts the client makes before it gives up: one for the
// list, two for the token check and six for provider info.
void test_nexo_providers::dropped_connection_is_tried_per_budget_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("requests");
    QTest::newRow("providers") << "list_providers"
                               << "/auth/providers" << 1;
    QTest::newRow("token check") << "check_token"
                                 << "/auth/checkToken" << 2;
    QTest::newRow("provider info") << "get_provider_info"
                                   << "/system/providerInfo" << 6;
}

void test_nexo_providers::dropped_connection_is_tried_per_budget()
{
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(int, requests);
    QList<scripted_reply> drops;
    // Eight drops are more than the largest budget of six and leave room for resends by Qt. If
    // they ran out, the standard endpoint would answer and the call would succeed.
    for (int i = 0; i < 8; ++i)
        drops << scripted_reply::failing(fault::accept_then_close);
    nexo->script(path, drops);
    // Attempts as the client makes them; Qt may resend one on a closed connection by itself.
    int attempts = 0;
    // finished is emitted once per reply, so this counts the client's own attempts, where the
    // fake's count would include Qt's resends. Only replies for the tested path add one.
    connect(&nexo_access::details(*c).network, &QNetworkAccessManager::finished, this,
            [&](QNetworkReply* reply) { attempts += reply->url().path().endsWith(path); });
    QPointer<handle> h = start(operation);
    end_counter ends;
    ends.watch(h);
    // The row with six attempts may need more than the default five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(ends.failed, 1, 30000);
    QCOMPARE(h->error_kind, request_error::network);
    QCOMPARE(attempts, requests);
}

BL_TEST_GUILESS_MAIN(test_nexo_providers)
#include "test_nexo_providers.moc"

