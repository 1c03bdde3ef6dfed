/*
 * Puts the same network rules to three kinds of request by way of one shared data table. The row's
 * kind is turned into a connector path by path_of, where the test scripts a redirect, an oversized
 * body or a stall, and into a running request by start. Before each row init signs the client in
 * to a fake connector, connects a provider and opens a second server that stands for a foreign
 * origin. What arrived at the two servers and how the handle ended decide the result.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "connector/nexo_error_code.h"
#include "nexo_test_client.h"

#include <QJsonObject>
#include <QTest>

#include "nexo_client_test_access.h"

using nexo_access = vel::nexo::client_test_access;

using namespace bl::test;
using vel::nexo::client;
using vel::nexo::handle;
using vel::nexo::request_error;

// The network layer's rules on each kind of connector request: a JSON API
// request, the provider login start (a POST with the connector token) and a
// media download. No token reaches a second origin, nothing leaves over plain
// http to another machine, an oversized body fails, and a stalled one ends.
class test_nexo_network_rules : public QObject {
    Q_OBJECT

private slots:
    void init();
    // QtTest finds a data function by its name, the test's name plus _data, so each test needs its
    // own even though they share one table.
    void tokens_stay_with_their_origin_data() { kinds(); }
    void tokens_stay_with_their_origin();
    void plain_http_elsewhere_sends_nothing_data() { kinds(); }
    void plain_http_elsewhere_sends_nothing();
    void oversized_body_fails_data() { kinds(); }
    void oversized_body_fails();
    void stalled_transfer_ends_data() { kinds(); }
    void stalled_transfer_ends();

private:
    static void kinds();
    // The connector path the kind of request goes to, and the request itself.
    static QString path_of(const QString& kind);
    QPointer<handle> start(const QString& kind);

    std::unique_ptr<fake_connector> nexo;
    std::unique_ptr<fake_http_server> elsewhere;
    std::unique_ptr<client> c;
    QString connection;
};

void test_nexo_network_rules::init()
{
    c.reset();
    nexo = std::make_unique<fake_connector>();
    // A second loopback address counts as another host while staying on this machine. Not every
    // system has it configured, so the check below stops the test early if the server could not
    // bind.
    elsewhere = std::make_unique<fake_http_server>(QHostAddress("127.0.0.2"));
    QVERIFY(elsewhere->is_listening());
    // It answers anything with success, so a request that strays here is counted and not lost in
    // an error.
    elsewhere->route("*", "/*", scripted_reply::json(QJsonObject{{"ok", true}}));
    c = std::make_unique<client>();
    sign_in(*c, *nexo);
    // The media download needs a connection with a provider session; the other two kinds do
    // without it.
    connection = connect_damsel(*c, *nexo);
    add_standard_endpoints(*nexo);
    nexo->on("/assets/*", fake_connector::auth::nexo_and_provider,
             [](const recorded_request&) { return scripted_reply::raw("image-bytes", 200, "image/jpeg"); });
}

void test_nexo_network_rules::kinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("json request") << "json";
    QTest::newRow("provider login start") << "login";
    QTest::newRow("media download") << "media";
}

QString test_nexo_network_rules::path_of(const QString& kind)
{
    if (kind == "json")
        return "/auth/checkToken";
    if (kind == "login")
        return "/auth/login";
    return "/assets/download/a1";
}

// Relies on init for the session and the connection. A kind that is neither json nor login is
// treated as a media download, here and in path_of.
QPointer<handle> test_nexo_network_rules::start(const QString& kind)
{
    if (kind == "json")
        return send_json(*c, nexo_request(path_of(kind)));
    if (kind == "login")
        return c->login_provider("damsel", "", "");
    vel::nexo::asset asset;
    // Built from the client's current base URL, so a test that moves the base moves the download
    // address with it.
    asset.download_url = c->base_url() + path_of(kind);
    return c->download(connection, asset);
}

void test_nexo_network_rules::tokens_stay_with_their_origin()
{
    QFETCH(QString, kind);
    // A 307 asks for the same method and body at the new address, so following it would replay the
    // login's POST on the other host.
    nexo->script(path_of(kind),
                 {scripted_reply::raw("", 307).with_header("Location", elsewhere->url("/landing").toEncoded())});
    QPointer<handle> h = start(kind);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.total(), 1);
    QCOMPARE(nexo->count(path_of(kind)), 1);
    // A media download follows to the other host, as the connector's listings ask, but bare.
    if (kind == "media") {
        QCOMPARE(ends.succeeded, 1);
        QCOMPARE(elsewhere->request_count(), 1);
        const recorded_request seen = elsewhere->requests().first();
        QVERIFY(!seen.has_header("Authorization") && !seen.has_header("provider-authorization"));
        return;
    }
    // The other kinds do not follow at all: the redirect itself becomes the failure, and its
    // status stays on the handle.
    QCOMPARE(ends.failed, 1);
    QCOMPARE(h->http_status, 307);
    QCOMPARE(elsewhere->request_count(), 0);
}

void test_nexo_network_rules::plain_http_elsewhere_sends_nothing()
{
    QFETCH(QString, kind);
    const QString refused_base = QStringLiteral("http://nexo.example/api/v1");
    // The tokens stay valid and only the address changes, so the refusal comes from the address
    // and not from a missing session.
    c->init_nexo_session(refused_base, nexo->access_token, nexo->refresh_token);
    message_log log;
    QPointer<handle> h = start(kind);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE(ends.failed, 1);
    QCOMPARE(nexo->total_count(), 0);
    // No answer ever came, so there is no status to report.
    QCOMPARE(h->http_status, 0);
    if (kind == "media") {
        QCOMPARE(h->error_message, QStringLiteral("The download URL is refused: only https links are fetched."));
        return;
    }
    QCOMPARE(h->error_kind, request_error::network);
    QVERIFY2(h->error_message.startsWith("Refused to send a request over plain http to \"nexo.example\""),
             qPrintable(h->error_message));
    QVERIFY(log.contains("Refused to send a request over plain http to \"nexo.example\""));
}

void test_nexo_network_rules::oversized_body_fails()
{
    QFETCH(QString, kind);
    // The media limit can be set, so 5000 bytes are enough to pass a limit of 1000. The other
    // kinds have a limit of 8 MiB, which takes a body of 9 MiB to exceed.
    if (kind == "media")
        nexo_access::details(*c).media.max_download_bytes = 1000;
    const qint64 size = kind == "media" ? 5000 : 9 * 1024 * 1024;
    // Blanks before an empty object are still valid JSON, so only the size can make this body
    // fail.
    nexo->script(path_of(kind), {scripted_reply::raw(QByteArray(size, ' ') + "{}", 200, "application/json")});
    QPointer<handle> h = start(kind);
    end_counter ends;
    ends.watch(h);
    // Moving 9 MiB through the fake may take longer than the default five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(ends.failed, 1, 15000);
    if (kind == "media") {
        QCOMPARE(h->error_message, QStringLiteral("The download is larger than expected."));
        return;
    }
    QVERIFY2(h->error_message.contains("is larger than 8 MiB and was refused"), qPrintable(h->error_message));
}

void test_nexo_network_rules::stalled_transfer_ends()
{
    QFETCH(QString, kind);
    // Each kind takes its timeout from another place: media and login from the client's settings,
    // the JSON request from its own spec.
    nexo_access::details(*c).media.media_timeout_ms = 300;
    nexo_access::details(*c).login_start_timeout_ms = 300;
    nexo->script(path_of(kind), {scripted_reply::failing(fault::stall)});
    vel::nexo::request_spec spec = nexo_request(path_of(kind));
    spec.timeout_ms = 300;
    // With retries left, the request would be sent again after the stall and would not show how
    // the first one ended.
    spec.retries = 0;
    // start offers no way to pass a spec, so the JSON request is sent directly here.
    QPointer<handle> h = kind == "json" ? send_json(*c, spec) : start(kind);
    end_counter ends;
    ends.watch(h);
    QTRY_COMPARE_WITH_TIMEOUT(ends.failed, 1, 10000);
    QCOMPARE(h->error_kind, request_error::network);
    QCOMPARE(h->http_status, 0);
    if (kind == "media")
        QCOMPARE(h->error_code, vel::nexo::error_code::nexo_download_timeout());
    else if (kind == "login")
        QVERIFY2(h->error_message.contains("timed out: nothing arrived or left for 300 ms"),
                 qPrintable(h->error_message));
}

BL_TEST_GUILESS_MAIN(test_nexo_network_rules)
#include "test_nexo_network_rules.moc"
