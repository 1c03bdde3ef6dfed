/*
 * Runs a scriptable HTTP server on a real local socket and talks to it with Qt's own network
 * client. Each test starts a server of its own, scripts routes on it and sends requests one after
 * another through send(). It then checks the reply the client saw, or the records and counters the
 * server kept. A route has to be in place before its request goes out, because send() does not
 * return until the reply has ended or its wait has run out.
 */
#include "bl_test_main.h"

#include "fake_http_server.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>

#include <memory>

using bl::test::fake_http_server;
using bl::test::fault;
using bl::test::recorded_request;
using bl::test::scripted_reply;

// QTest passes table values through QVariant, so faults_data() and QFETCH need this type
// registered as a metatype.
Q_DECLARE_METATYPE(bl::test::scripted_reply)

namespace {

// Sends with a plain manager and waits for the end.
std::unique_ptr<QNetworkReply> send(QNetworkAccessManager& manager, const QUrl& url, const QByteArray& verb = "GET",
                                    const QByteArray& body = {})
{
    QNetworkRequest request(url);
    request.setRawHeader("X-Probe", "1");
    // The caller owns the reply. The tests declare the manager first, so replies are destroyed
    // before it and are not deleted a second time as its children.
    std::unique_ptr<QNetworkReply> reply(manager.sendCustomRequest(request, verb, body));
    // The wait runs the event loop, which the network client needs to make progress. After 10
    // seconds it only warns and returns the unfinished reply, so the caller's own checks have to
    // notice.
    if (!QTest::qWaitFor([&reply] { return reply->isFinished(); }, 10000))
        qWarning("request did not finish");
    return reply;
}

} // namespace

// The local server that client tests stand on: routing, records and faults.
class test_fake_http_server : public QObject
{
    Q_OBJECT
private slots:
    void routes_and_records()
    {
        fake_http_server server;
        // The handler echoes what it parsed, so the test sees decoded values. The escaped
        // ampersand in "q=x%26y" must be decoded after the query is split: q is then "x&y" and not
        // "x" followed by a second item "y".
        server.route("*", "/files/*", [](const recorded_request& request) {
            return scripted_reply::raw(request.path().toUtf8() + "|" + request.query().queryItemValue("q").toUtf8());
        });
        // The wildcard route above matches this request as well. The status 201 expected below
        // shows that it does not take the request from the exact route.
        server.route("POST", "/files/special", scripted_reply::raw("special", 201));
        server.set_fallback([](const recorded_request&) { return scripted_reply::raw("fallback", 418); });
        QNetworkAccessManager manager;

        auto a = send(manager, server.url("/files/a%20b?q=x%26y"));
        QCOMPARE(a->readAll(), QByteArray("/files/a b|x&y"));
        auto b = send(manager, server.url("/files/special"), "POST", "payload");
        QCOMPARE(b->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
        auto c = send(manager, server.url("/other"));
        QCOMPARE(c->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 418);

        QCOMPARE(server.request_count(), 3);
        // Records stand in order of arrival, so index 1 is the POST. Unlike path(), the recorded
        // target stays percent-encoded, just as it was sent.
        const recorded_request& post = server.requests().at(1);
        QCOMPARE(post.request_line, QByteArray("POST /files/special HTTP/1.1"));
        QCOMPARE(post.body, QByteArray("payload"));
        QCOMPARE(post.header("x-probe"), QByteArray("1"));
        QCOMPARE(server.requests().at(0).target, QByteArray("/files/a%20b?q=x%26y"));
    }

    void unrouted_is_404_and_sequences_repeat_their_last()
    {
        fake_http_server server;
        // Each request takes the next reply of the list, and the last one stays: the third request
        // gets "two" again instead of a 404.
        server.route("GET", "/seq", QList<scripted_reply>{scripted_reply::raw("one"), scripted_reply::raw("two")});
        QNetworkAccessManager manager;
        QCOMPARE(send(manager, server.url("/nothing"))->error(), QNetworkReply::ContentNotFoundError);
        QCOMPARE(send(manager, server.url("/seq"))->readAll(), QByteArray("one"));
        QCOMPARE(send(manager, server.url("/seq"))->readAll(), QByteArray("two"));
        QCOMPARE(send(manager, server.url("/seq"))->readAll(), QByteArray("two"));
    }

    void faults_data()
    {
        QTest::addColumn<scripted_reply>("answer");
        QTest::addColumn<int>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("min_ms");

        const auto text = scripted_reply::raw("{\"ok\":true}");
        // The lower bound is 10 ms under the scripted delay, to allow for a timer that fires
        // slightly early.
        QTest::newRow("delay") << scripted_reply(text).with_delay(400) << int(QNetworkReply::NoError)
                               << QByteArray("{\"ok\":true}") << 390;
        // Five of the eleven body bytes arrive, yet the client reports no error. The damage
        // therefore shows only to code that parses the body.
        QTest::newRow("malformed") << scripted_reply(text).with_fault(fault::malformed_body)
                                   << int(QNetworkReply::NoError) << QByteArray("{\"ok\"") << 0;
        // 2000 bytes at 4000 a second take about 500 ms; the bound of 400 leaves some room.
        QTest::newRow("trickle") << scripted_reply::raw(QByteArray(2000, 'z')).with_trickle(4000)
                                 << int(QNetworkReply::NoError) << QByteArray(2000, 'z') << 400;
        QTest::newRow("accept then close") << scripted_reply::failing(fault::accept_then_close)
                                           << int(QNetworkReply::RemoteHostClosedError) << QByteArray() << 0;
    }

    void faults()
    {
        QFETCH(scripted_reply, answer);
        QFETCH(int, error);
        QFETCH(QByteArray, body);
        QFETCH(int, min_ms);
        fake_http_server server;
        server.route("GET", "/f", answer);
        QNetworkAccessManager manager;
        QElapsedTimer clock;
        // The clock starts before the request, so connecting counts too. Only a lower bound is
        // checked, so a slow machine cannot fail a row, and rows with 0 put no demand on time.
        clock.start();
        auto reply = send(manager, server.url("/f"));
        QCOMPARE(int(reply->error()), error);
        QCOMPARE(reply->readAll(), body);
        QVERIFY(clock.elapsed() >= min_ms);
    }

    void refusing_and_connections()
    {
        fake_http_server server;
        server.route("GET", "/", scripted_reply::raw("hi"));
        // With keep-alive the client could send both requests over one connection. Without it each
        // request opens its own, which makes the count of 2 predictable.
        server.set_keep_alive(false);
        QNetworkAccessManager manager;
        send(manager, server.url("/"));
        send(manager, server.url("/"));
        QCOMPARE(server.connection_count(), 2);

        QVERIFY(server.set_refusing(true));
        QCOMPARE(send(manager, server.url("/"))->error(), QNetworkReply::ConnectionRefusedError);
        QVERIFY(server.set_refusing(false));
        QCOMPARE(send(manager, server.url("/"))->readAll(), QByteArray("hi"));
        // The refused attempt does not count as a connection: two before it and one after it make
        // three.
        QCOMPARE(server.connection_count(), 3);
    }

    // A refusing server keeps its port, so a parallel test's server is never
    // given it and a client's retries keep meeting a refusal.
    void refusing_keeps_the_port_from_others()
    {
        fake_http_server server;
        QVERIFY(server.set_refusing(true));
        QTcpServer other;
        QVERIFY(!other.listen(QHostAddress::LocalHost, server.port()));
        QNetworkAccessManager manager;
        QCOMPARE(send(manager, server.url("/"))->error(), QNetworkReply::ConnectionRefusedError);
        QVERIFY(server.set_refusing(false));
        QVERIFY(server.is_listening());
    }

    void stall_holds_until_lifetime_ends()
    {
        fake_http_server server(600);
        server.route("GET", "/", scripted_reply::failing(fault::stall));
        QNetworkAccessManager manager;
        auto reply = send(manager, server.url("/"));
        // The server's lifetime of 600 ms is far below the 10 seconds that send() waits, so a
        // finished reply here means that the server ended it.
        QVERIFY(reply->isFinished());
        QVERIFY(reply->error() != QNetworkReply::NoError); // closed, then refused on the reconnect
        QVERIFY(!server.is_listening());
    }
};

BL_TEST_GUILESS_MAIN(test_fake_http_server)
#include "test_fake_http_server.moc"
