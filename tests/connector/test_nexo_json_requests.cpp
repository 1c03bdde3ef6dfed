/*
 * Sends JSON requests from a real client to a fake connector and checks both ends: what reached
 * the server and how the handle ended. Before each run init builds a new server and a client that
 * is signed in and has one provider connection. A test then scripts special answers where it needs
 * them, sends, attaches a counter and runs the event loop until the handle ends. Request counts
 * per path show whether the client refreshed a token, sent again or followed a redirect.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "connector/nexo_error_code.h"
#include "nexo_test_client.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>

#include "nexo_client_test_access.h"

using nexo_access = vel::nexo::client_test_access;

using namespace bl::test;
using vel::nexo::client;
using vel::nexo::handle;
using vel::nexo::request_error;
using vel::nexo::request_spec;

namespace {

// The answer does not depend on the request. Tests read what was sent from the server's record
// instead.
scripted_reply echo(const recorded_request&)
{
    return scripted_reply::json(QJsonObject{{"ok", true}});
}

} // namespace

class test_nexo_json_requests : public QObject {
    Q_OBJECT

private slots:
    void init();
    void headers_per_request_data();
    void headers_per_request();
    void url_building_data();
    void url_building();
    void array_query_on_the_wire();
    void redirect_is_never_followed_data();
    void redirect_is_never_followed();
    void http_failures_data();
    void http_failures();
    void rejected_token_refreshes_once_and_resends();
    void second_rejection_fails_without_second_refresh();
    void stale_token_refreshes_before_sending();
    void request_without_connector_auth_is_neither_delayed_nor_retried();
    void provider_rejection_refreshes_then_drops();
    void pending_page_keeps_the_handle_open();
    void tokens_stay_out_of_logs_and_errors();

private:
    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    std::unique_ptr<fake_connector> nexo;
    std::unique_ptr<client> c;
    // Id of the connection that init sets up. It is only known at run time, so data rows name it
    // indirectly.
    QString connection;
};

// Qt Test calls this before each test function and again for each data row, so request counts
// start from zero every time.
void test_nexo_json_requests::init()
{
    // The old client has to go first, because the next line destroys the server it was using.
    c.reset();
    nexo = std::make_unique<fake_connector>();
    add_standard_endpoints(*nexo);
    nexo->on("/echo", fake_connector::auth::none, echo);
    c = std::make_unique<client>();
    sign_in(*c, *nexo);
    connection = connect_damsel(*c, *nexo, "https://dam.example");
}

// The provider header has its own order: the connector token if it is asked for and present, then
// an explicit token, then the token of the connection.
void test_nexo_json_requests::headers_per_request_data()
{
    QTest::addColumn<bool>("signed_in");
    QTest::addColumn<bool>("nexo_auth");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("provider_token");
    QTest::addColumn<bool>("nexo_as_provider");
    QTest::addColumn<QString>("authorization");
    QTest::addColumn<QString>("provider_authorization");

    // "$nexo" stands for the connector token, "$dam" for the connection's, "-" for no header.
    QTest::newRow("connector only") << true << true << "" << "" << false << "$nexo" << "-";
    QTest::newRow("connector and connection") << true << true << "known" << "" << false << "$nexo" << "$dam";
    // An unknown id does not fail the request at this level. The header is just left out.
    QTest::newRow("unknown connection sends no provider header")
        << true << true << "unknown" << "" << false << "$nexo" << "-";
    QTest::newRow("without connector auth") << true << false << "known" << "" << false << "-" << "$dam";
    QTest::newRow("explicit provider token first") << true << true << "known" << "explicit" << false << "$nexo"
                                                   << "explicit";
    QTest::newRow("connector token as provider token") << true << true << "known" << "explicit" << true << "$nexo"
                                                       << "$nexo";
    // Without a connector token the explicit one takes its place. The request is still sent, with
    // no Authorization header.
    QTest::newRow("connector token wanted but missing") << false << true << "known" << "explicit" << true << "-"
                                                        << "explicit";
}

void test_nexo_json_requests::headers_per_request()
{
    QFETCH(bool, signed_in);
    QFETCH(bool, nexo_auth);
    QFETCH(QString, connection);
    QFETCH(QString, provider_token);
    QFETCH(bool, nexo_as_provider);
    // Empty tokens take away the session that init set up.
    if (!signed_in)
        c->set_nexo_session("", "", 0);
    request_spec spec = nexo_request("/echo");
    spec.nexo_auth = nexo_auth;
    // The local variable from QFETCH hides the member of the same name, hence the explicit this.
    // Other values, such as "unknown" or an empty string, are passed on as they are.
    spec.connection_id = connection == "known" ? this->connection : connection;
    spec.provider_token = provider_token;
    spec.provider_token_is_nexo_token = nexo_as_provider;
    QPointer<handle> h = send_json(*c, spec);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    QCOMPARE(nexo->count("/echo"), 1);
    const recorded_request sent = nexo->requests_to("/echo").first();

    // Takes a copy because replace changes the string. "$dam" becomes "Bearer dam-access", and "-"
    // becomes an empty array, which is also what a missing header reads as.
    auto expected = [&](QString value) -> QByteArray {
        value.replace("$nexo", nexo->access_token).replace("$dam", "dam-access");
        return value == "-" ? QByteArray() : "Bearer " + value.toUtf8();
    };
    QFETCH(QString, authorization);
    QFETCH(QString, provider_authorization);
    // Reading the value cannot tell a missing header from an empty one, so presence is checked
    // separately.
    QCOMPARE(sent.has_header("Authorization"), authorization != "-");
    QCOMPARE(sent.header("Authorization"), expected(authorization));
    QCOMPARE(sent.has_header("provider-authorization"), provider_authorization != "-");
    QCOMPARE(sent.header("provider-authorization"), expected(provider_authorization));
    // Catches a header that was added twice, which the value check could overlook.
    QCOMPARE(sent.header_count("Authorization"), authorization != "-" ? 1 : 0);
    QCOMPARE(sent.header("Accept"), QByteArray("application/json"));
    QVERIFY(!sent.header("User-Agent").isEmpty());
    QCOMPARE(h->reply_json.object().value("ok").toBool(), true);
}

// The items list alternates keys and values, because a string list is easier to write in a row
// than a list of pairs.
void test_nexo_json_requests::url_building_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("url");
    QTest::newRow("slashes joined once") << "https://nexo.example/api/v1//" << "assets" << QStringList()
                                         << "https://nexo.example/api/v1/assets";
    // The path's own query is not touched. Its trailing "&" stays and another one joins the items,
    // which gives "&&". The space and the "&" in the value are encoded, so the value cannot split
    // into two items.
    QTest::newRow("path query kept, items follow")
        << "https://nexo.example/api/v1" << "/assets?page=2&" << QStringList{"q", "a b&c"}
        << "https://nexo.example/api/v1/assets?page=2&&q=a%20b%26c";
    // Repeated keys stay separate and in order. "é" is encoded as its two UTF-8 bytes, C3 and A9,
    // while "~._-" need no encoding.
    QTest::newRow("array keys encoded") << "https://nexo.example/api/v1" << "/search"
                                        << QStringList{"filters[]", "multi$x", "filters[]", "é~._-"}
                                        << "https://nexo.example/api/v1/search?filters%5B%5D=multi%24x&"
                                           "filters%5B%5D=%C3%A9~._-";
}

void test_nexo_json_requests::url_building()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QStringList, items);
    // Set directly on the client's internals, since the test only builds the address and sends
    // nothing.
    nexo_access::details(*c).base_url = base;
    vel::nexo::query_items query;
    // Takes two entries per step: the list "q", "a b&c" makes one item. The bound keeps the second
    // index inside the list.
    for (int i = 0; i + 1 < items.size(); i += 2)
        query.add(items[i], items[i + 1]);
    QTEST(nexo_access::details(*c).api_url(path, query), "url");
}

// Covers what url_building cannot: that the encoding survives the network layer. Encoding twice
// would show as "%255B", and decoding as a bare "[".
void test_nexo_json_requests::array_query_on_the_wire()
{
    request_spec spec = nexo_request("/echo");
    spec.query.add("filters[]", "kind:image");
    spec.query.add("filters[]", "a b&c");
    QPointer<handle> h = send_json(*c, spec);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    // The target is compared as the raw bytes the server received, without parsing it.
    QCOMPARE(nexo->requests_to("/echo").first().target,
             QByteArray("/api/v1/echo?filters%5B%5D=kind%3Aimage&filters%5B%5D=a%20b%26c"));
}

void test_nexo_json_requests::redirect_is_never_followed_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("301") << 301;
    QTest::newRow("302") << 302;
}

void test_nexo_json_requests::redirect_is_never_followed()
{
    QFETCH(int, status);
    // The target is a path on the same server that would answer with success, so a followed
    // redirect would show both in the count and in the outcome.
    nexo->script("/auth/checkToken",
                 {scripted_reply::raw("", status).with_header("Location", nexo->base_url().toUtf8() + "/echo")});
    QPointer<handle> h = send_json(*c, nexo_request());
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QCOMPARE(h->error_kind, request_error::network);
    QCOMPARE(h->error_code, vel::nexo::error_code::nexo_unexpected_redirect());
    QCOMPARE(h->error_message, QStringLiteral("Request was redirected (HTTP %1).").arg(status));
    QCOMPARE(h->http_status, status);
    // Gives a follow-up request time to arrive before its absence is checked.
    QTest::qWait(100);
    QCOMPARE(nexo->count("/echo"), 0);
    QCOMPARE(nexo->total_count(), 1);
}

// None of these answers is about a rejected token, so the client must pass them on without a
// refresh.
void test_nexo_json_requests::http_failures_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("429") << QByteArray(R"({"message":"slow"})") << 429 << "nexo-rate-limited" << "Too many requests.";
    QTest::newRow("404 error object")
        << QByteArray(R"({"error":{"code":"asset-not-found","message":"Gone.","source":"dam","provider":"damsel"}})")
        << 404 << "asset-not-found" << "Gone.";
    // The body is sent labelled as JSON but does not parse, so the raw text becomes the message
    // and the code stays empty.
    QTest::newRow("502 html body") << QByteArray("<h1>Bad gateway</h1>") << 502 << "" << "<h1>Bad gateway</h1>";
}

void test_nexo_json_requests::http_failures()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    nexo->script("/auth/checkToken", {scripted_reply::raw(body, status, "application/json")});
    QPointer<handle> h = send_json(*c, nexo_request());
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QCOMPARE(h->error_kind, request_error::api);
    QCOMPARE(h->http_status, status);
    QTEST(h->error_code, "code");
    QTEST(h->error_message, "message");
    // Just the 404 body names a source. For the others the empty source reads as "nexo".
    QCOMPARE(h->error_source, status == 404 ? QStringLiteral("dam") : QStringLiteral("nexo"));
    QCOMPARE(nexo->count("/auth/refreshToken"), 0);
}

void test_nexo_json_requests::rejected_token_refreshes_once_and_resends()
{
    // Copied now, because the server's token is changed below while the client goes on using this
    // one.
    const QString old_access = nexo->access_token;
    const QString refresh = nexo->refresh_token;
    // Only the server's side changes, so the client's first send is rejected and it has to
    // refresh.
    nexo->access_token = "revoked-on-the-server";
    QSignalSpy session_changes(c.get(), &client::nexo_session_changed);
    bool got_body = false;
    // The handler sees the body of the answer, and "ada" shows that it got the one from the
    // successful second send.
    QPointer<handle> h = send_json(*c, nexo_request(), [&](handle*, const QByteArray& body) {
        got_body = body.contains("ada");
    });
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.total(), 1);
    QCOMPARE(ends.succeeded, 1);
    QVERIFY(got_body);
    QCOMPARE(nexo->count("/auth/refreshToken"), 1);
    const recorded_request refresh_request = nexo->requests_to("/auth/refreshToken").first();
    QCOMPARE(refresh_request.method, QByteArray("GET"));
    // The refresh token travels in the provider header, while the rejected access token stays in
    // Authorization.
    QCOMPARE(refresh_request.header("provider-authorization"), "Bearer " + refresh.toUtf8());
    QCOMPARE(refresh_request.header("Authorization"), "Bearer " + old_access.toUtf8());
    const auto sent = nexo->requests_to("/auth/checkToken");
    QCOMPARE(sent.size(), 2);
    // Read after the refresh, so this is the new token, not the value set above.
    QCOMPARE(sent[1].header("Authorization"), "Bearer " + nexo->access_token.toUtf8());
    QCOMPARE(c->get_nexo_access_token(), nexo->access_token);
    QCOMPARE(session_changes.count(), 1);
}

void test_nexo_json_requests::second_rejection_fails_without_second_refresh()
{
    const auto refused = fake_connector::error_reply(401, "nexo-access-token-invalid", "Token refused.");
    // Two refusals are enough for the expected path. The third keeps a further send from
    // succeeding by accident, and it would show in the count.
    nexo->script("/auth/checkToken", {refused, refused, refused});
    QPointer<handle> h = send_json(*c, nexo_request());
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.total(), 1);
    // Leaves time for an unwanted third send or second refresh.
    QTest::qWait(100);
    QCOMPARE(ends.failed, 1);
    QCOMPARE(h->error_code, vel::nexo::error_code::nexo_access_token_invalid());
    QCOMPARE(h->http_status, 401);
    QCOMPARE(nexo->count("/auth/refreshToken"), 1);
    QCOMPARE(nexo->count("/auth/checkToken"), 2);
    // A refused second send fails the request but does not end the session.
    QVERIFY(c->has_nexo_session());
}

void test_nexo_json_requests::stale_token_refreshes_before_sending()
{
    // The token is still valid for 30 seconds. The client already treats it as stale, so that it
    // does not run out on the way.
    nexo->issue_session(QDateTime::currentDateTimeUtc().addSecs(30));
    c->init_nexo_session(nexo->base_url(), nexo->access_token, nexo->refresh_token);
    QVERIFY(nexo_access::details(*c).refresh.nexo_access_stale());
    QPointer<handle> h = send_json(*c, nexo_request());
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.succeeded, 1);
    QCOMPARE(nexo->count("/auth/refreshToken"), 1);
    // One request only: the refresh came first, so no send was rejected.
    QCOMPARE(nexo->count("/auth/checkToken"), 1);
    QCOMPARE(nexo->requests_to("/auth/checkToken").first().header("Authorization"),
             "Bearer " + nexo->access_token.toUtf8());
    QVERIFY(!nexo_access::details(*c).refresh.nexo_access_stale());
}

// Starts from the same nearly expired token as the test before, but the request does not carry it.
// A refresh could not help, so there is none before the send and none after the 401.
void test_nexo_json_requests::request_without_connector_auth_is_neither_delayed_nor_retried()
{
    nexo->issue_session(QDateTime::currentDateTimeUtc().addSecs(30));
    c->init_nexo_session(nexo->base_url(), nexo->access_token, nexo->refresh_token);
    // Uses the same refusal that makes an authorised request refresh and send again.
    nexo->script("/echo", {fake_connector::error_reply(401, "nexo-access-token-invalid", "Token refused.")});
    request_spec spec = nexo_request("/echo");
    spec.nexo_auth = false;
    QPointer<handle> h = send_json(*c, spec);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QCOMPARE(nexo->count("/auth/refreshToken"), 0);
    QCOMPARE(nexo->count("/echo"), 1);
}

void test_nexo_json_requests::provider_rejection_refreshes_then_drops()
{
    nexo->provider_sessions.clear(); // the DAM forgot the connection's access token, but knows its refresh token
    // The server now links the refresh token to another access token. The client's "dam-access" is
    // rejected, but its refresh still works.
    nexo->add_provider_session("stale", "dam-refresh");
    QSignalSpy reauth(c.get(), &client::provider_reauth_required);
    QSignalSpy provider_changes(c.get(), &client::provider_session_changed);
    QPointer<handle> first = send_json(*c, dam_request(connection));
    end_counter first_ends;
    first_ends.watch(first);
    QTRY_COMPARE(first_ends.succeeded, 1);
    QCOMPARE(nexo->count("/auth/refreshToken"), 1);
    // The rejected send and the one after the refresh.
    QCOMPARE(nexo->count("/system/providerInfo"), 2);
    QCOMPARE(nexo->requests_to("/auth/refreshToken").first().header("provider-authorization"),
             QByteArray("Bearer dam-refresh"));
    QVERIFY(c->get_connection_access_token(connection) != "dam-access");
    QCOMPARE(provider_changes.count(), 1);
    QCOMPARE(provider_changes.first().first().toString(), QStringLiteral("damsel"));
    QCOMPARE(reauth.count(), 0);

    const auto refused = fake_connector::error_reply(403, "integration-auth-failed", "The DAM refused.");
    // One refusal for the first send and one for the send after the refresh. The second makes the
    // client give up on the connection.
    nexo->script("/system/providerInfo", {refused, refused});
    QPointer<handle> second = send_json(*c, dam_request(connection));
    end_counter second_ends;
    second_ends.watch(second);
    QTRY_COMPARE(second_ends.total(), 1);
    QCOMPARE(second_ends.failed, 1);
    QCOMPARE(second->error_code, QStringLiteral("integration-auth-failed"));
    QCOMPARE(second->error_message, QStringLiteral("The DAM refused."));
    // Counts include the first half of the test, so this means one more refresh.
    QCOMPARE(nexo->count("/auth/refreshToken"), 2);
    // The user is asked to sign in again once, and the signal carries the connection id, whereas
    // provider_session_changed carried the provider name.
    QCOMPARE(reauth.count(), 1);
    QCOMPARE(reauth.first().first().toString(), connection);
    QVERIFY(!c->has_connection(connection));
}

void test_nexo_json_requests::pending_page_keeps_the_handle_open()
{
    QPointer<handle> h = send_json(*c, nexo_request(), [](handle* self, const QByteArray&) {
        // Set from the body handler, this tells the client that more is to come, so the handle is
        // not ended after this answer.
        self->next_page_pending = true;
    });
    end_counter ends;
    ends.watch(h);
    // The filled reply shows that the answer has been handled. Without this wait the zero count
    // below would prove nothing.
    QTRY_VERIFY(!h->reply_json.isNull());
    QTest::qWait(50);
    QCOMPARE(ends.total(), 0);
    QVERIFY(!h->finished);

    // An answer that is not JSON is no failure when the status is 200: the request succeeds and
    // reply_json stays null.
    nexo->script("/echo", {scripted_reply::raw("not json", 200, "text/plain")});
    QPointer<handle> plain = send_json(*c, nexo_request("/echo"));
    end_counter plain_ends;
    plain_ends.watch(plain);
    QTRY_COMPARE(plain_ends.succeeded, 1);
    QVERIFY(plain->reply_json.isNull());
}

void test_nexo_json_requests::tokens_stay_out_of_logs_and_errors()
{
    // Turns the category's warnings on, so that there are messages to search.
    QLoggingCategory::setFilterRules("nexo.warning=true");
    auto log = std::make_unique<message_log>();
    // Taken before anything is sent, so these are the tokens the requests carry.
    const QStringList secrets{nexo->access_token, nexo->refresh_token, "dam-access", "dam-refresh"};
    const auto refused = fake_connector::error_reply(401, "nexo-access-token-invalid", "Token refused.");
    // The first request is rejected and its refresh is refused as well, while the second fails
    // with an empty 500. Both failure paths get a chance to log.
    nexo->script("/auth/checkToken", {refused});
    nexo->script("/auth/refreshToken", {fake_connector::error_reply(401, "other", "Refresh refused.")});
    nexo->script("/system/providerInfo", {scripted_reply::raw("", 500)});
    QPointer<handle> a = send_json(*c, nexo_request());
    QPointer<handle> b = send_json(*c, dam_request(connection));
    end_counter ends;
    ends.watch(a);
    ends.watch(b);
    // Both handles share one counter, so two failures mean that both have ended.
    QTRY_COMPARE(ends.failed, 2);
    // The messages are copied out before the log that holds them is destroyed.
    const QStringList captured_log = log->messages();
    log.reset();
    // With an empty log the loop below would pass without having checked a single line.
    QVERIFY(!captured_log.isEmpty());
    for (const QString& secret : secrets) {
        for (const QString& line : captured_log)
            QVERIFY2(!line.contains(secret), qPrintable(line));
        QVERIFY(!a->error_message.contains(secret) && !b->error_message.contains(secret));
        QVERIFY(!a->error_details.contains(secret) && !b->error_details.contains(secret));
    }
}

BL_TEST_GUILESS_MAIN(test_nexo_json_requests)
#include "test_nexo_json_requests.moc"

