/*
 * Sends requests through make_request() to HTTP servers on loopback and compares what arrives with
 * what was asked for. A data slot fills a table, and the slot of the same name runs once for each
 * row. A finished_recorder watches the Reply and waits for the result; the checks then read the
 * recorder for what the caller learns, the manager for what Qt was asked to do, and the server for
 * what was received. Servers and managers are declared before the Reply, so the Reply is destroyed
 * first.
 */
#include "bl_test_main.h"

#include "counting_network_manager.h"
#include "fake_http_server.h"
#include "finished_recorder.h"

#include "vel/net/network_request.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>

#include <memory>

using namespace vel::network_request;
using bl::test::fake_http_server;
using bl::test::scripted_reply;
using Headers = QMap<QString, QString>;

// What goes on the wire: verbs, bodies, headers, and which URLs are sent at all.
class test_network_request : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the other slots. The User-Agent expected in json_form_and_user_agent() is
    // made of these two values.
    void initTestCase()
    {
        QCoreApplication::setApplicationName("Brightloom");
        QCoreApplication::setApplicationVersion("1.9.5");
    }

    void verbs_and_headers_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("content_type");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<int>("operation");     // what the manager was asked for
        QTest::addColumn<QByteArray>("method"); // what the server saw
        QTest::addColumn<QByteArray>("sent_content_type"); // "-": no header
        QTest::addColumn<QByteArray>("accept");

        using Op = QNetworkAccessManager;
        // The lower-case verb must still map to Qt's GET operation and go out in upper case. With
        // neither a body nor a content type, no Content-Type header may appear.
        QTest::newRow("get") << QByteArray("get") << QByteArray() << "" << Headers() << int(Op::GetOperation)
                             << QByteArray("GET") << QByteArray("-") << QByteArray("application/json");
        // QNetworkAccessManager has no operation of its own for PATCH, so it has to go out as a
        // custom request.
        QTest::newRow("PATCH is custom")
            << QByteArray("PATCH") << QByteArray("{}") << "application/json" << Headers()
            << int(Op::CustomOperation) << QByteArray("PATCH") << QByteArray("application/json")
            << QByteArray("application/json");
        // A body turns GET, and DELETE in the next row, into a custom request; the same verbs
        // without a body use Qt's own operations.
        QTest::newRow("GET with body is custom")
            << QByteArray("GET") << QByteArray("q=1") << "text/plain" << Headers() << int(Op::CustomOperation)
            << QByteArray("GET") << QByteArray("text/plain") << QByteArray("application/json");
        QTest::newRow("delete with body is custom")
            << QByteArray("Delete") << QByteArray("[1]") << "application/json" << Headers()
            << int(Op::CustomOperation) << QByteArray("DELETE") << QByteArray("application/json")
            << QByteArray("application/json");
        QTest::newRow("delete") << QByteArray("DELETE") << QByteArray() << "" << Headers()
                                << int(Op::DeleteOperation) << QByteArray("DELETE") << QByteArray("-")
                                << QByteArray("application/json");
        QTest::newRow("put") << QByteArray("put") << QByteArray("abc") << "text/plain" << Headers()
                             << int(Op::PutOperation) << QByteArray("PUT") << QByteArray("text/plain")
                             << QByteArray("application/json");
        // The caller's value has to replace the default application/json, not go out beside it;
        // the header count in verbs_and_headers() checks that.
        QTest::newRow("caller's Accept wins")
            << QByteArray("GET") << QByteArray() << "" << Headers{{"Accept", "image/png"}}
            << int(Op::GetOperation) << QByteArray("GET") << QByteArray("-") << QByteArray("image/png");
        // The content type is given twice here, as an argument and as a header: text/plain must
        // lose to image/jpeg.
        QTest::newRow("caller's content type header wins")
            << QByteArray("POST") << QByteArray("x") << "text/plain" << Headers{{"Content-Type", "image/jpeg"}}
            << int(Op::PostOperation) << QByteArray("POST") << QByteArray("image/jpeg")
            << QByteArray("application/json");
    }

    void verbs_and_headers()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QByteArray, body);
        QFETCH(QString, content_type);
        QFETCH(Headers, headers);
        QFETCH(int, operation);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, sent_content_type);
        QFETCH(QByteArray, accept);

        fake_http_server server;
        server.route("*", "/items/7", scripted_reply::json(QJsonObject{{"ok", true}}));
        bl::test::counting_network_manager manager;
        // The two numbers after the content type are the stall time-out, where -1 means no watch,
        // and the retry budget, where 0 means a single attempt.
        std::unique_ptr<Reply> reply(make_request(&manager, verb, server.url("/items/7").toString(), body,
                                                  content_type, -1, 0, headers));
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(finished.wait());

        QCOMPARE(finished.error, QNetworkReply::NoError);
        // If nothing was sent, value(0) gives UnknownOperation instead of reading past the end. No
        // row expects that, so the comparison fails.
        QCOMPARE(int(manager.sent_operations().value(0)), operation);
        QCOMPARE(server.request_count(), 1);
        const bl::test::recorded_request& seen = server.requests().first();
        QCOMPARE(seen.method, method);
        QCOMPARE(seen.body, body);
        // The "-" tells a header that is absent from one that is present but empty.
        QCOMPARE(seen.has_header("Content-Type") ? seen.header("Content-Type") : QByteArray("-"),
                 sent_content_type);
        QCOMPARE(seen.header_count("Accept"), 1);
        QCOMPARE(seen.header("Accept"), accept);
    }

    void json_form_and_user_agent()
    {
        fake_http_server server;
        server.route("POST", "/v1/run", scripted_reply::json(QJsonObject{{"ok", true}}));
        QNetworkAccessManager manager;
        // This form takes a JSON object and no content type, so the application/json checked below
        // has to come from make_request() itself.
        std::unique_ptr<Reply> reply(make_request(&manager, QNetworkAccessManager::PostOperation,
                                                  server.url("/v1/run").toString(),
                                                  QJsonObject{{"prompt", "a cat"}, {"n", 2}}, -1, 5,
                                                  Headers{{"X-Client", "test"}}));
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(finished.wait());

        const bl::test::recorded_request& seen = server.requests().first();
        // QJsonObject keeps its keys sorted, so "n" comes before "prompt" although the object
        // above names them the other way round. The text is the compact form, without spaces.
        QCOMPARE(seen.body, QByteArray("{\"n\":2,\"prompt\":\"a cat\"}"));
        QCOMPARE(seen.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(seen.header("X-Client"), QByteArray("test"));
        const QString expected = "Brightloom/1.9.5 (" + QSysInfo::prettyProductName() + ")";
        QCOMPARE(QString::fromUtf8(seen.header("User-Agent")), expected);
        QCOMPARE(get_user_agent(), expected);
        QCOMPARE(finished.body, QByteArray("{\"ok\":true}"));
    }

    // Plain http goes only to this computer; nothing else leaves, and the
    // caller learns it through `finished` like any other failure.
    void url_policy_data()
    {
        // %1 takes the port of the test server, which is known only once it listens.
        // ProtocolUnknownError marks the rows where the URL itself is refused.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<int>("error");

        QTest::newRow("http to loopback") << "http://127.0.0.1:%1/x" << true << int(QNetworkReply::NoError);
        QTest::newRow("http to localhost") << "http://localhost:%1/x" << true << int(QNetworkReply::NoError);
        QTest::newRow("http elsewhere") << "http://example.com:%1/x" << false
                                        << int(QNetworkReply::ProtocolUnknownError);
        QTest::newRow("http to a LAN address") << "http://192.168.1.10:%1/x" << false
                                               << int(QNetworkReply::ProtocolUnknownError);
        QTest::newRow("file scheme") << "file:///etc/passwd" << false << int(QNetworkReply::ProtocolUnknownError);
        // Sent, and refused by the closed port (no TLS server here).
        QTest::newRow("https is sent") << "https://127.0.0.1:%1/x" << true
                                       << int(QNetworkReply::ConnectionRefusedError);
    }

    void url_policy()
    {
        QFETCH(QString, url);
        QFETCH(bool, sent);
        QFETCH(int, error);
        // ignoreMessage also demands the warning: a refusal that logged nothing would fail the
        // test.
        if (!sent)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Refused to send a request"));

        fake_http_server server;
        server.route("GET", "/x", scripted_reply::json(QJsonObject{{"ok", true}}));
        // With the port refusing, the https row ends in ConnectionRefusedError. That error needs a
        // connection attempt, so it tells a request that was sent from one stopped by the URL
        // rule.
        if (url.startsWith("https"))
            server.set_refusing(true);
        bl::test::counting_network_manager manager;
        // QString::arg() logs a warning when the string has no place marker, as in the file row.
        const QString target = url.contains("%1") ? url.arg(server.port()) : url;
        std::unique_ptr<Reply> reply(make_request(&manager, "GET", target, {}, {}, -1, 0, {}));
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(finished.wait());
        QCOMPARE(finished.count, 1);
        // A refused request still hands over a network reply, so a receiver meets the same shape
        // of result as after any other failure.
        QVERIFY(finished.raw_reply_present);
        // Counted at the manager and not at the server, because the https attempt never becomes a
        // request the server could record.
        QCOMPARE(manager.request_count() > 0, sent);
        QCOMPARE(int(finished.error), error);
        if (!sent) {
            QVERIFY2(finished.error_text.startsWith("Refused"), qPrintable(finished.error_text));
            // The text shown to the caller must not quote the path of the refused URL.
            QVERIFY(!finished.error_text.contains("/x"));
        }
    }

    // Credentials never follow a redirect to another origin; every hop keeps the URL rule.
    void redirects_data()
    {
        // "followed" speaks of the hop to the other origin alone; redirects() tests the hop within
        // one origin for each row as well.
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<bool>("manual_manager");
        QTest::addColumn<bool>("followed");

        // X-Client is not treated as a credential. This row shows that a change of origin alone
        // doesn't stop a redirect; the rows below add what does.
        QTest::newRow("no credentials") << QByteArray("GET") << QByteArray() << Headers{{"X-Client", "a"}} << false
                                        << true;
        QTest::newRow("Authorization") << QByteArray("GET") << QByteArray()
                                       << Headers{{"Authorization", "Bearer s3cret"}} << false << false;
        QTest::newRow("provider-authorization") << QByteArray("GET") << QByteArray()
                                                << Headers{{"provider-authorization", "Bearer s3cret"}} << false
                                                << false;
        QTest::newRow("Authentication-Token") << QByteArray("GET") << QByteArray()
                                              << Headers{{"Authentication-Token", "s3cret"}} << false << false;
        QTest::newRow("Cookie") << QByteArray("GET") << QByteArray() << Headers{{"Cookie", "session=s3cret"}}
                                << false << false;
        // The relay's credentials travel in its bodies.
        QTest::newRow("body") << QByteArray("POST") << QByteArray("{\"myvel_token\":\"s3cret\"}") << Headers()
                              << false << false;
        // A manager set to follow nothing must keep that setting: the caller gets the redirect
        // answer itself, with no refusal and no warning.
        QTest::newRow("manual manager stays manual") << QByteArray("GET") << QByteArray()
                                                     << Headers{{"Authorization", "Bearer s"}} << true << false;
    }

    void redirects()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QByteArray, body);
        QFETCH(Headers, headers);
        QFETCH(bool, manual_manager);
        QFETCH(bool, followed);

        // Another origin on this computer: another loopback address and port.
        fake_http_server elsewhere(QHostAddress("127.0.0.2"));
        QVERIFY(elsewhere.is_listening());
        elsewhere.route("*", "/landing", scripted_reply::json(QJsonObject{{"ok", true}}));
        fake_http_server origin;
        // The two codes differ for a POST: after 302 clients commonly go on with a GET and no
        // body, while 307 keeps method and body. A request with credentials has to be stopped on
        // both.
        for (const int status : {302, 307})
            origin.route("*", QString("/start%1").arg(status),
                         scripted_reply::raw({}, status).with_header("Location", elsewhere.url("/landing").toEncoded()));
        // A relative Location stays on the same origin. 307 is used so that a POST body has to
        // arrive again at /start-ok.
        origin.route("*", "/same", scripted_reply::raw({}, 307).with_header("Location", "/start-ok"));
        origin.route("*", "/start-ok", scripted_reply::json(QJsonObject{{"ok", true}}));
        QNetworkAccessManager manager;
        if (manual_manager)
            manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);

        for (const int status : {302, 307}) {
            // One ignoreMessage call covers one message, so it is set up again for each status.
            if (!followed && !manual_manager)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refused to follow a redirect from http://"
                                                                      "127.0.0.1:\\d+ to http://127.0.0.2:\\d+"));
            std::unique_ptr<Reply> reply(make_request(&manager, verb, origin.url(QString("/start%1").arg(status)).toString(),
                                                      body, {}, -1, 5, headers));
            finished_recorder finished;
            finished.watch(reply.get());
            QVERIFY(finished.wait());
            QCOMPARE(finished.count, 1);
            // With the manual manager the recorded status is the redirect's own, 302 or 307, which
            // shows that the answer was passed through.
            if (manual_manager)
                QCOMPARE(finished.status, status);
            else if (!followed)
                QCOMPARE(finished.error, QNetworkReply::InsecureRedirectError);
        }
        // A followed row lands once for each status, so twice. Otherwise the other server must not
        // have seen a single request, with or without the credentials.
        QCOMPARE(elsewhere.request_count(), followed ? 2 : 0);
        // One request for each status although the budget allows 5 retries: a refused redirect is
        // final.
        QCOMPARE(origin.request_count(), 2);

        // Within the same origin a redirect is still followed (unless the
        // manager follows none).
        std::unique_ptr<Reply> same(make_request(&manager, verb, origin.url("/same").toString(), body, {}, -1, 0,
                                                 headers));
        finished_recorder same_finished;
        same_finished.watch(same.get());
        QVERIFY(same_finished.wait());
        QCOMPARE(same_finished.status, manual_manager ? 307 : 200);
        // The last request is the one to /start-ok. For the "body" row this proves that the POST
        // body survived the 307; for the GET rows both sides are empty.
        if (!manual_manager)
            QCOMPARE(origin.requests().last().body, body);
    }

    // A hop to plain http elsewhere is refused before any connection, credentials or not.
    void redirect_hops_keep_the_url_rule_data()
    {
        // Both targets are absolute http URLs off this computer. Neither host has to exist,
        // because the hop must be refused before a connection is tried.
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("plain http elsewhere") << QByteArray("http://relay.example/x");
        QTest::newRow("a LAN address") << QByteArray("http://192.168.1.10:8080/x");
    }

    void redirect_hops_keep_the_url_rule()
    {
        QFETCH(QByteArray, location);
        fake_http_server origin;
        origin.route("GET", "/start", scripted_reply::raw({}, 302).with_header("Location", location));
        bl::test::counting_network_manager manager;
        // The pattern stops after the origin's address, so the same line serves both targets.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refused to follow a redirect from http://127.0.0.1"));
        std::unique_ptr<Reply> reply(make_request(&manager, "GET", origin.url("/start").toString(), {}, {}, -1, 5, {}));
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(finished.wait());
        QCOMPARE(finished.error, QNetworkReply::InsecureRedirectError);
        QVERIFY2(finished.error_text.startsWith("Refused to follow a redirect"), qPrintable(finished.error_text));
        // The error code alone doesn't say who refused. The verdict is read from the network
        // reply, which the context still holds while the Reply lives.
        QCOMPARE(network_failed_reply::verdict_of(reply->context->network_reply), verdict::refused_redirect);
        // The budget of 5 must stay unspent: one request at the manager and one at the origin.
        QCOMPARE(manager.request_count(), 1);
        QCOMPARE(origin.request_count(), 1);
    }
};

BL_TEST_GUILESS_MAIN(test_network_request)
#include "test_network_request.moc"
