/*
 * Drives requests into the body cap and the idle time-out and checks that each ends the request
 * once, with its own error, text and verdict. Servers answer with bodies just at or past the cap,
 * or with pauses longer than the idle time. Most tests pass request_options through send(), while
 * two use the form with a stall time-out and a retry budget to check the default limits. A retry
 * budget of 5 is set where a limit should be final, so a request count of 1 proves that no retry
 * took place.
 */
#include "bl_test_main.h"

#include "counting_network_manager.h"
#include "fake_http_server.h"
#include "finished_recorder.h"

#include "vel/net/network_request.h"

#include <QBuffer>
#include <QJsonObject>
#include <QRegularExpression>

#include <memory>

using namespace vel::network_request;
using bl::test::counting_network_manager;
using bl::test::fake_http_server;
using bl::test::fault;
using bl::test::scripted_reply;

// QTest keeps table values by meta-type, so addColumn and QFETCH need this declaration. It has to
// stand outside any namespace.
Q_DECLARE_METATYPE(bl::test::scripted_reply)

namespace {

// The caller owns the Reply and must keep it while waiting, since destroying it ends the request.
std::unique_ptr<Reply> send(QNetworkAccessManager& manager, const QUrl& url, const request_options& options)
{
    return std::unique_ptr<Reply>(make_request(&manager, "GET", url, {}, {}, {}, options));
}

// Encodes the bytes in HTTP chunks of up to 4096, each led by its size in hex. 200000 bytes make
// 48 chunks headed "1000" and a last one of 3392 bytes headed "d40". Empty input skips the loop
// and leaves just the closing "0" chunk.
scripted_reply chunked(const QByteArray& bytes)
{
    QByteArray body;
    for (qsizetype at = 0; at < bytes.size(); at += 4096) {
        const QByteArray part = bytes.mid(at, 4096);
        body += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
    }
    body += "0\r\n\r\n";
    return scripted_reply::raw(body).with_header("Transfer-Encoding", "chunked").with_header("Content-Length", "");
}

} // namespace

// The limits every request runs within: a body cap and an idle time-out, both
// final (never retried) and telling why in the reply's error.
class test_network_request_limits : public QObject
{
    Q_OBJECT
private slots:
    void body_cap_data()
    {
        QTest::addColumn<scripted_reply>("answer");
        QTest::addColumn<bool>("refused");
        // The cap is inclusive: with the limit of 1000 set in body_cap(), 1000 bytes pass and 1001
        // are refused.
        QTest::newRow("at the cap") << scripted_reply::raw(QByteArray(1000, 'x')) << false;
        QTest::newRow("announced past the cap") << scripted_reply::raw(QByteArray(1001, 'x')) << true;
        // A chunked body announces no length: only what arrives tells.
        QTest::newRow("past the cap while arriving") << chunked(QByteArray(200000, 'x')) << true;
        // The cap covers error answers too. The size refusal then takes the place of the server
        // error, while the status stays 500.
        QTest::newRow("error page past the cap") << scripted_reply::raw(QByteArray(5000, 'x'), 500) << true;
    }

    void body_cap()
    {
        QFETCH(scripted_reply, answer);
        QFETCH(bool, refused);
        fake_http_server server;
        server.route("GET", "/big", answer);
        counting_network_manager manager;
        request_options options;
        options.retries = 5;
        options.max_body_bytes = 1000;
        if (refused)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^The reply from http://127.0.0.1:\\d+ is larger than 1000 bytes"));
        auto reply = send(manager, server.url("/big"), options);
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(finished.wait());
        // Holds for both outcomes: neither a delivered body nor a refused one may lead to a second
        // request.
        QCOMPARE(manager.request_count(), 1);
        if (!refused) {
            QCOMPARE(finished.error, QNetworkReply::NoError);
            QCOMPARE(finished.body.size(), 1000);
            return;
        }
        QCOMPARE(finished.error, QNetworkReply::ProtocolFailure);
        QVERIFY2(finished.error_text.contains("is larger than 1000 bytes"), qPrintable(finished.error_text));
        QCOMPARE(finished.status, answer.status);
        // Bytes that came in before the refusal must not reach the caller as if they were a whole
        // body.
        QVERIFY(finished.body.isEmpty());
        QCOMPARE(network_failed_reply::verdict_of(reply->context->network_reply), verdict::body_too_large);
    }

    // The default cap keeps any JSON reply of the services, and no more.
    void default_cap()
    {
        fake_http_server server;
        server.route("GET", "/huge", scripted_reply::raw(QByteArray(default_max_body_bytes + 1, 'x')));
        QNetworkAccessManager manager;
        // This cap is worded in MiB, while the 1000 in body_cap() is worded in bytes. The "$" pins
        // the end of the message.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is larger than 8 MiB and was refused$"));
        std::unique_ptr<Reply> reply(make_request(&manager, "GET", server.url("/huge").toString(), {}, {}, -1, 0, {}));
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(finished.wait());
        QCOMPARE(finished.error, QNetworkReply::ProtocolFailure);
    }

    void idle_timeout_data()
    {
        QTest::addColumn<scripted_reply>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("timed_out");
        // Status 0 means that no head arrived; the next row has its 200 already and must keep it
        // through the time-out.
        QTest::newRow("no answer") << scripted_reply::failing(fault::stall) << 0 << true;
        QTest::newRow("stall after the head") << scripted_reply::raw(QByteArray(100, 'x')).with_trickle(1) << 200
                                              << true;
        // Slow, but never still for the idle time: runs to its end.
        QTest::newRow("slow and steady") << scripted_reply::raw(QByteArray(600, 'x')).with_trickle(1500) << 200
                                         << false;
    }

    void idle_timeout()
    {
        QFETCH(scripted_reply, answer);
        QFETCH(int, status);
        QFETCH(bool, timed_out);
        fake_http_server server;
        server.route("GET", "/slow", answer);
        counting_network_manager manager;
        request_options options;
        options.retries = 5;
        options.idle_timeout_ms = 300;
        if (timed_out)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The transfer with http://127.0.0.1:\\d+ timed out: "
                                                                  "nothing arrived or left for 300 ms$"));
        auto reply = send(manager, server.url("/slow"), options);
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(finished.wait());
        QCOMPARE(finished.status, status);
        // TimeoutError sets this limit apart from the stall watch, which ends in
        // OperationCanceledError.
        QCOMPARE(finished.error, timed_out ? QNetworkReply::TimeoutError : QNetworkReply::NoError);
        QCOMPARE(manager.request_count(), 1);
        if (timed_out) {
            QVERIFY(finished.finished_at >= 300);
            QCOMPARE(network_failed_reply::verdict_of(reply->context->network_reply), verdict::idle_timeout);
        } else {
            // The whole body has to be there: a slow transfer may not be cut short as long as
            // bytes keep coming.
            QCOMPARE(finished.body.size(), 600);
        }
    }

    // The request forms of the time-out and retry budget give every request an idle time-out.
    void every_form_has_an_idle_timeout()
    {
        QNetworkAccessManager manager;
        std::unique_ptr<Reply> reply(make_request(&manager, "GET", "http://127.0.0.1:9/x", {}, {}, -1, 0, {}));
        // The limits are read from the context straight after the call, before the event loop
        // runs, so it doesn't matter whether anything answers on port 9.
        QCOMPARE(reply->context->idle_timeout, default_idle_timeout_ms);
        QCOMPARE(reply->context->max_body_bytes, default_max_body_bytes);
    }

    // A body from a device, as an upload sends a file: all of it, with its length and its progress.
    void device_body_and_upload_progress()
    {
        fake_http_server server;
        // Answered a moment later: Qt drops upload progress that comes after the answer.
        server.route("PUT", "/file", scripted_reply::json(QJsonObject{{"ok", true}}).with_delay(200));
        QNetworkAccessManager manager;
        QByteArray bytes(300000, 'b');
        // Buffer and bytes are declared before the Reply and so outlive it; the request reads from
        // the device while it runs.
        QBuffer device(&bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        request_options options;
        options.body_device = &device;
        // An empty accept value asks for no Accept header at all, where the default would be
        // application/json.
        options.accept = QByteArray();
        std::unique_ptr<Reply> reply(make_request(&manager, "PUT", server.url("/file"), {}, "application/octet-stream",
                                                  {}, options));
        qint64 sent = 0;
        // Keeps the highest count seen, so a later signal with a smaller one can't hide that all
        // 300000 bytes were reported.
        connect(reply.get(), &Reply::upload_progress, this, [&sent](qint64 done, qint64) { sent = qMax(sent, done); });
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(finished.wait());
        QCOMPARE(finished.error, QNetworkReply::NoError);
        const bl::test::recorded_request& seen = server.requests().first();
        QCOMPARE(seen.body, bytes);
        QCOMPARE(seen.header("Content-Length"), QByteArray::number(bytes.size()));
        QVERIFY(!seen.has_header("Accept"));
        QCOMPARE(sent, qint64(bytes.size()));
    }
};

BL_TEST_GUILESS_MAIN(test_network_request_limits)
#include "test_network_request_limits.moc"
