/*
 * Checks when a failed request is sent again, how long it waits before that, and what ends it for
 * good. Servers refuse, drop, stall or trickle their answers, and the manager records how many
 * requests were made and the gaps between them. The retry delay is often set on the handle right
 * after make_request(), which works because no result is handled before the event loop runs. Tests
 * that expect silence wait longer than the next retry would take and then count again.
 */
#include "bl_test_main.h"

#include "counting_network_manager.h"
#include "fake_http_server.h"
#include "finished_recorder.h"

#include "vel/net/network_request.h"

#include <QJsonObject>

#include <memory>

using namespace vel::network_request;
using bl::test::counting_network_manager;
using bl::test::fault;
using bl::test::fake_http_server;
using bl::test::scripted_reply;

// Lets scripted_reply be a table column. QList<scripted_reply>, used by stall_watch_data(),
// becomes usable along with its element type.
Q_DECLARE_METATYPE(bl::test::scripted_reply)

namespace {

// Lower bound for a timer of `ms`: coarse timers (2000 ms and more) may fire
// up to 5 % early.
qint64 at_least(qint64 ms)
{
    // 3000 gives 2845 and 250 gives 245; the 5 ms allow for rounding in the measurement. For 0 the
    // result is -5, which any gap meets.
    return ms >= 2000 ? ms * 95 / 100 - 5 : ms - 5;
}

// A generous upper bound: only catches a wrong back-off, not a slow machine.
constexpr qint64 slack_ms = 2500;

QByteArray payload(int size)
{
    QByteArray data(size, 'x');
    return data;
}

} // namespace

// Retries, back-off, restarts, cancels and the stall watch.
class test_network_request_retries : public QObject
{
    Q_OBJECT
private slots:
    // "attempts" counts the retries already made, so 0 is the first. Without a delay from the
    // handle the rows fit 250 * (attempts - 4), held between 250 and 5000: 6 gives 500, 8 gives
    // 1000, 23 gives 4750, and 24 reaches the cap.
    void backoff_data()
    {
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("retry_delay");
        QTest::addColumn<int>("delay");

        QTest::newRow("first retry") << 0 << -1 << 250;
        QTest::newRow("sixth retry") << 5 << -1 << 250;
        QTest::newRow("seventh retry") << 6 << -1 << 500;
        QTest::newRow("ninth retry") << 8 << -1 << 1000;
        QTest::newRow("24th retry") << 23 << -1 << 4750;
        QTest::newRow("25th retry") << 24 << -1 << 5000;
        QTest::newRow("100th retry") << 99 << -1 << 5000;
        // A positive delay on the handle replaces the back-off entirely, even above 5000. Zero
        // counts as not set, so the last row falls back to the 500 that 6 attempts give.
        QTest::newRow("handle's delay") << 0 << 3000 << 3000;
        QTest::newRow("handle's delay has no cap") << 30 << 9000 << 9000;
        QTest::newRow("zero handle delay is none") << 6 << 0 << 500;
    }

    void backoff()
    {
        QFETCH(int, attempts);
        QFETCH(int, retry_delay);
        QFETCH(int, delay);
        QCOMPARE(retry_delay_for(attempts, retry_delay), delay);
    }

    // Against a closed port: every attempt is refused.
    void refused_connection_data()
    {
        // A budget of n allows n + 1 attempts, as the first one isn't a retry. "gap" is the
        // expected pause between two attempts.
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("retry_delay");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("gap");

        // A single attempt has no gaps, so the loop over them doesn't run and the 0 is never
        // compared.
        QTest::newRow("budget 0 ends at once") << 0 << -1 << 1 << 0;
        QTest::newRow("budget 5 makes 6 attempts") << 5 << -1 << 6 << 250;
        QTest::newRow("handle's delay holds every retry") << 1 << 3000 << 2 << 3000;
    }

    void refused_connection()
    {
        QFETCH(int, retries);
        QFETCH(int, retry_delay);
        QFETCH(int, attempts);
        QFETCH(int, gap);

        fake_http_server server;
        QVERIFY(server.set_refusing(true));
        counting_network_manager manager;
        std::unique_ptr<Reply> reply(
            make_request(&manager, "POST", server.url("/v1").toString(), "{}", "application/json", -1, retries, {}));
        // Set before wait() lets the first refusal come in, so it already holds for the first
        // retry.
        reply->retry_delay = retry_delay;
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(finished.wait());

        QCOMPARE(finished.error, QNetworkReply::ConnectionRefusedError);
        QCOMPARE(manager.request_count(), attempts);
        // All five retries of the middle row fall in the flat part of the back-off, so one
        // expected gap is enough for the whole list.
        for (qint64 each : manager.gaps()) {
            QVERIFY2(each >= at_least(gap), qPrintable(QString::number(each)));
            QVERIFY2(each < gap + slack_ms, qPrintable(QString::number(each)));
        }
        // Nothing more after the end.
        QTest::qWait(400);
        QCOMPARE(manager.request_count(), attempts);
        QCOMPARE(finished.count, 1);
    }

    // Without a limit the back-off keeps growing after the sixth retry; the
    // limit can also be lifted on a running request.
    void unlimited_retries_grow_the_backoff()
    {
        fake_http_server server;
        server.set_refusing(true);
        counting_network_manager manager;
        // Starts with a budget of 0, which would end at the first refusal; lifting the limit
        // afterwards must override it. A plain pointer is used because the handle is deleted in
        // the middle of the test.
        auto* reply = make_request(&manager, "GET", server.url("/").toString(), {}, {}, -1, 0, {});
        reply->disable_retry_limit();
        finished_recorder finished;
        finished.watch(reply);
        // Nine requests give eight gaps. The waits add up to 6 * 250 + 500 + 750 = 2750 ms, far
        // below the limit of 20 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(manager.request_count() >= 9, 20000);
        delete reply;
        const QList<qint64> gaps = manager.gaps();
        // Index 5 is the sixth retry, the last at 250 ms; 6 and 7 are the first two that grow, to
        // 500 and 750 ms.
        QVERIFY(gaps.at(5) < 250 + slack_ms);
        QVERIFY(gaps.at(6) >= at_least(500));
        QVERIFY(gaps.at(7) >= at_least(750));
        // Deleting the handle is the only end this request has, and that must not emit finished.
        QCOMPARE(finished.count, 0);
    }

    // Which outcomes are retried: dropped connections are, HTTP answers and
    // other failures are not.
    void outcomes_data()
    {
        QTest::addColumn<scripted_reply>("answer");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("status");

        // The rows with one attempt have a budget of 5 that must stay unspent; the dropped
        // connection uses up its budget of 2 and makes 3 attempts.
        const auto json = scripted_reply::json(QJsonObject{{"ok", true}});
        QTest::newRow("500") << scripted_reply::json(QJsonObject{{"ok", false}}, 500) << 5 << 1
                             << int(QNetworkReply::InternalServerError) << 500;
        QTest::newRow("404") << scripted_reply::raw("nope", 404) << 5 << 1
                             << int(QNetworkReply::ContentNotFoundError) << 404;
        // The transfer itself succeeded, so the body is handed over with NoError. Making sense of
        // it is left to the receiver.
        QTest::newRow("malformed body is delivered") << scripted_reply(json).with_fault(fault::malformed_body) << 5
                                                     << 1 << int(QNetworkReply::NoError) << 200;
        // Status 0, as no HTTP answer ever came. The requests here are POSTs, so a dropped
        // connection is retried for that verb too.
        QTest::newRow("closed after accept") << scripted_reply::failing(fault::accept_then_close) << 2 << 3
                                             << int(QNetworkReply::RemoteHostClosedError) << 0;
    }

    void outcomes()
    {
        QFETCH(scripted_reply, answer);
        QFETCH(int, retries);
        QFETCH(int, attempts);
        QFETCH(int, error);
        QFETCH(int, status);

        fake_http_server server;
        server.route("POST", "/v1", answer);
        counting_network_manager manager;
        std::unique_ptr<Reply> reply(
            make_request(&manager, "POST", server.url("/v1").toString(), "{}", "application/json", -1, retries, {}));
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(finished.wait());
        QCOMPARE(int(finished.error), error);
        QCOMPARE(finished.status, status);
        QCOMPARE(manager.request_count(), attempts);
        QCOMPARE(finished.count, 1);
    }

    // A destroyed handle ends its request: no retry, no signal, nothing sent.
    void deleted_handle_sends_nothing_more_data()
    {
        QTest::addColumn<scripted_reply>("answer");
        QTest::newRow("during back-off") << scripted_reply::failing(fault::accept_then_close);
        QTest::newRow("while the server stalls") << scripted_reply::failing(fault::stall);
    }

    void deleted_handle_sends_nothing_more()
    {
        QFETCH(scripted_reply, answer);
        fake_http_server server;
        server.route("GET", "/slow", answer);
        counting_network_manager manager;
        auto* reply = make_request(&manager, "GET", server.url("/slow").toString(), {}, {}, -1, 5, {});
        // Leaves a window of 1500 ms in which to delete the handle between two attempts. The later
        // wait of 2000 ms outlasts it, so a retry that was still pending would be seen.
        reply->retry_delay = 1500;
        bool finished = false;
        connect(reply, &Reply::finished, this, [&finished] { finished = true; });
        QVERIFY(server.wait_for_requests(1));
        // A QPointer, because the network reply may be destroyed while the test still looks at it.
        const QPointer<QNetworkReply> first = manager.sent_replies().first();
        // The attempt has to be over before the delete, or this row would test a running attempt,
        // as the stall row does.
        if (answer.mode == fault::accept_then_close)
            QTRY_VERIFY(!first || first->isFinished());
        // Taken before the delete, so the comparison below catches any connection opened
        // afterwards.
        const int connections = server.connection_count();
        delete reply;

        QTest::qWait(2000);
        QCOMPARE(manager.request_count(), 1);
        QCOMPARE(server.connection_count(), connections);
        QCOMPARE(server.open_connection_count(), 0); // a stalled attempt was closed
        QVERIFY(!finished);
    }

    // Cancelling through the handle ends the run once and is never retried.
    void abort_is_final_data()
    {
        QTest::addColumn<scripted_reply>("answer");
        QTest::addColumn<int>("error");
        // A running attempt is cancelled and reports that. During back-off nothing is running, so
        // the error of the attempt that failed is the one delivered.
        QTest::newRow("running attempt") << scripted_reply::failing(fault::stall)
                                         << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("during back-off") << scripted_reply::failing(fault::accept_then_close)
                                         << int(QNetworkReply::RemoteHostClosedError);
    }

    void abort_is_final()
    {
        QFETCH(scripted_reply, answer);
        QFETCH(int, error);
        fake_http_server server;
        server.route("GET", "/x", answer);
        counting_network_manager manager;
        std::unique_ptr<Reply> reply(make_request(&manager, "GET", server.url("/x").toString(), {}, {}, -1, 5, {}));
        reply->retry_delay = 1500;
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(server.wait_for_requests(1));
        const QPointer<QNetworkReply> first = manager.sent_replies().first();
        if (answer.mode == fault::accept_then_close)
            QTRY_VERIFY(first->isFinished());
        reply->abort();
        // No event loop runs between these two lines, so finished must be emitted from within
        // abort() itself.
        QCOMPARE(finished.count, 1);
        QCOMPARE(int(finished.error), error);

        // Outlasts the retry delay of 1500 ms, so a retry that abort() had left pending would be
        // counted.
        QTest::qWait(2000);
        QCOMPARE(manager.request_count(), 1);
        QCOMPARE(finished.count, 1);
        reply->abort(); // after the end: nothing
        QCOMPARE(finished.count, 1);
    }

    // The service asks for a repeat: the handle runs again after its delay,
    // without spending its retry budget.
    void restart_from_reply_context_data()
    {
        QTest::addColumn<int>("retry_delay");
        QTest::addColumn<int>("wait");
        // Without a positive delay a restart waits 1000 ms, not the 250 ms a first retry after a
        // failure would take.
        QTest::newRow("no delay set") << -1 << 1000;
        QTest::newRow("zero") << 0 << 1000;
        QTest::newRow("service's delay") << 300 << 300;
    }

    void restart_from_reply_context()
    {
        QFETCH(int, retry_delay);
        QFETCH(int, wait);
        fake_http_server server;
        // The list is served in order: the first request gets the answer asking for a repeat, the
        // second gets the success.
        server.route("POST", "/v1",
                     QList<scripted_reply>{scripted_reply::json(QJsonObject{{"ok", false}, {"message_id", 700}}),
                                           scripted_reply::json(QJsonObject{{"ok", true}})});
        counting_network_manager manager;
        std::unique_ptr<Reply> reply(make_request(&manager, QNetworkAccessManager::PostOperation,
                                                  server.url("/v1").toString(), QJsonObject{{"a", 1}}, -1, 5, {}));
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(finished.wait());
        QVERIFY(finished.body.contains("700"));

        // The delay has to be on the handle before the restart is called, since the restart takes
        // its waiting time from there.
        reply->retry_delay = retry_delay;
        QElapsedTimer since;
        since.start();
        start_request_from_reply_context(reply.get());
        // Waits for the second finished of the same handle; one Reply reports once for each run.
        QVERIFY(finished.wait(2));
        QVERIFY2(since.elapsed() >= at_least(wait), qPrintable(QString::number(since.elapsed())));
        QVERIFY(since.elapsed() < wait + slack_ms);
        QCOMPARE(finished.body, QByteArray("{\"ok\":true}"));
        // The restart sends the stored body again; the caller doesn't pass it a second time.
        QCOMPARE(server.requests().at(1).body, server.requests().at(0).body);
        // The budget is still whole and the attempt count is 0, so the new run could again make 5
        // retries of its own.
        QCOMPARE(reply->context->retries, 5);
        QCOMPARE(reply->context->attempts, 0);
    }

    // Stall watch with a short interval: below 10 KiB/s on average the
    // attempt is aborted and retried, above it the download runs to its end.
    void stall_watch_data()
    {
        QTest::addColumn<QList<scripted_reply>>("answers");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("error");
        QTest::addColumn<int>("body_size");

        // The trickle values stand on either side of the limit, 2 KiB for the slow answers and 256
        // KiB for the fast one.
        const auto slow = scripted_reply::raw(payload(64 * 1024)).with_trickle(2 * 1024);
        const auto fast = scripted_reply::raw(payload(512 * 1024)).with_trickle(256 * 1024);
        const auto small_slow = scripted_reply::raw(payload(3 * 1024)).with_trickle(2 * 1024);
        const auto silent = scripted_reply::failing(fault::stall);
        // The first answer is dropped by the watch and the second completes, so the body must be
        // the 512 KiB of the fast one with nothing left from the slow one.
        QTest::newRow("slow, then fast") << QList<scripted_reply>{slow, fast} << 1500 << 3 << 2
                                         << int(QNetworkReply::NoError) << 512 * 1024;
        // With a budget of 0, a watch that wrongly fired would end in an error instead of being
        // hidden by a retry.
        QTest::newRow("fast outlives the interval") << QList<scripted_reply>{fast} << 1500 << 0 << 1
                                                    << int(QNetworkReply::NoError) << 512 * 1024;
        // When the budget is used up, the watch's own abort becomes the final error.
        QTest::newRow("silent server, budget used up") << QList<scripted_reply>{silent} << 300 << 1 << 2
                                                       << int(QNetworkReply::OperationCanceledError) << 0;
        // -1 turns the watch off, so the slow trickle may run to its end.
        QTest::newRow("no watch") << QList<scripted_reply>{small_slow} << -1 << 0 << 1
                                  << int(QNetworkReply::NoError) << 3 * 1024;
    }

    void stall_watch()
    {
        QFETCH(QList<scripted_reply>, answers);
        QFETCH(int, timeout);
        QFETCH(int, retries);
        QFETCH(int, attempts);
        QFETCH(int, error);
        QFETCH(int, body_size);

        fake_http_server server;
        server.route("GET", "/image", answers);
        counting_network_manager manager;
        std::unique_ptr<Reply> reply(
            make_request(&manager, "GET", server.url("/image").toString(), {}, {}, timeout, retries, {}));
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(finished.wait(1, 60000));
        QCOMPARE(int(finished.error), error);
        QCOMPARE(manager.request_count(), attempts);
        QCOMPARE(finished.body.size(), body_size);
        // Progress must end at the size of the delivered body, so bytes from an aborted attempt
        // may not be added in.
        if (body_size > 0)
            QCOMPARE(finished.last_progress, qint64(body_size));
    }

    // The manager's own transfer time-out is not the stall watch: not retried.
    void manager_transfer_timeout_is_not_retried()
    {
        fake_http_server server;
        server.route("GET", "/x", scripted_reply::failing(fault::stall));
        counting_network_manager manager;
        // Qt aborts the transfer with OperationCanceledError, the same code the stall watch ends
        // in. The error alone therefore can't decide about a retry.
        manager.setTransferTimeout(300);
        std::unique_ptr<Reply> reply(make_request(&manager, "GET", server.url("/x").toString(), {}, {}, -1, 5, {}));
        finished_recorder finished;
        finished.watch(reply.get());
        QVERIFY(finished.wait());
        QCOMPARE(finished.error, QNetworkReply::OperationCanceledError);
        // Longer than the 250 ms a first retry would wait, so a wrongly planned one would be
        // counted.
        QTest::qWait(600);
        QCOMPARE(manager.request_count(), 1);
        QCOMPARE(finished.count, 1);
    }

    // A manager that is gone before a retry ends the request without touching it.
    void manager_gone_before_retry()
    {
        fake_http_server server;
        server.set_refusing(true);
        auto* manager = new QNetworkAccessManager;
        std::unique_ptr<Reply> reply(make_request(manager, "GET", server.url("/").toString(), {}, {}, -1, 5, {}));
        reply->retry_delay = 500;
        finished_recorder finished;
        finished.watch(reply.get());
        // The refusal on loopback comes at once, so after 200 ms the request is waiting for its
        // retry at 500 ms. Deleting the manager now leaves that retry with nothing to send
        // through.
        QTest::qWait(200);
        delete manager;
        QVERIFY(finished.wait());
        QCOMPARE(finished.count, 1);
        QVERIFY(finished.raw_reply_present);
        // The end is reported as a cancel, not as the refusal of the first attempt, and still
        // comes with a network reply.
        QCOMPARE(finished.error, QNetworkReply::OperationCanceledError);
    }
};

BL_TEST_GUILESS_MAIN(test_network_request_retries)
#include "test_network_request_retries.moc"
