/*
 * Checks the life of a request handle: it starts on a later turn of the event loop, ends at most
 * once, and is then deleted or kept depending on whether anyone listens. Most tests start a handle
 * through client_test_access with a body of their own, which plays the part of a real request
 * without a server. Because the body runs late, a test can still attach its counters after the
 * start and miss nothing. Two tests send to a fake connector instead, where a real request has to
 * be pending.
 */
#include "bl_test_main.h"
#include "connector/nexo_error_code.h"
#include "nexo_test_client.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "nexo_client_test_access.h"

using nexo_access = vel::nexo::client_test_access;

using namespace bl::test;
using vel::nexo::client;
using vel::nexo::handle;
using vel::nexo::request_error;

class test_nexo_handles : public QObject {
    Q_OBJECT

private slots:
    void deleted_handle_sends_nothing();
    void body_runs_on_a_later_turn();
    void ends_exactly_once();
    void unheard_handle_is_deleted_heard_one_stays();
    void cancel_only_stops_transfers();
    void cancel_of_a_transfer_emits_cancelled();
    void client_destruction_is_silent();
    void teardown_survives_a_receiver_that_waits();
    void session_preconditions();
};

void test_nexo_handles::deleted_handle_sends_nothing()
{
    fake_connector nexo;
    add_standard_endpoints(nexo);
    client c;
    sign_in(c, nexo);
    QPointer<handle> h = send_json(c, nexo_request());
    // The counter is attached before the delete, so a signal sent during the deletion would be
    // counted too.
    end_counter ends;
    ends.watch(h);
    delete h.data();
    // Runs the event loop long enough for a send that was still queued to reach the server.
    QTest::qWait(200);
    QCOMPARE(nexo.total_count(), 0);
    QCOMPARE(ends.total(), 0);
}

void test_nexo_handles::body_runs_on_a_later_turn()
{
    client c;
    bool ran = false;
    QPointer<handle> h = nexo_access::start_request(c, [&](handle*) { ran = true; });
    QVERIFY(h);
    // The client is the parent, so handles that are still open are freed with it.
    QCOMPARE(h->parent(), &c);
    // No event loop has run since the start, so a body that had already run would have been called
    // from inside start_request.
    QVERIFY(!ran);
    QTRY_VERIFY(ran);
}

void test_nexo_handles::ends_exactly_once()
{
    client c;
    end_counter ends;
    QPointer<handle> h = nexo_access::start_request(c, [&](handle* self) {
        // Four endings are tried in a row. The first one fixes the outcome, and the later ones
        // must change neither the signals nor the fields.
        nexo_access::details(c).fail(self, vel::nexo::make_error(request_error::api, "first", "First.", 418, ""));
        nexo_access::details(c).fail(self, vel::nexo::make_error(request_error::api, "second", "Second.", 500, ""));
        nexo_access::details(c).succeed(self);
        nexo_access::finish(c, self);
    });
    ends.watch(h);
    QTRY_COMPARE(ends.total(), 1);
    // Gives a second ending that might be queued time to arrive before the exact counts are
    // checked.
    QTest::qWait(50);
    QCOMPARE(ends.failed, 1);
    QVERIFY(h);
    QCOMPARE(h->error_code, QStringLiteral("first"));
    QCOMPARE(h->error_source, QStringLiteral("nexo")); // empty source reads as the client's own
    QCOMPARE(h->http_status, 418);
    QVERIFY(h->finished);
}

void test_nexo_handles::unheard_handle_is_deleted_heard_one_stays()
{
    client c;
    QPointer<handle> unheard = nexo_access::start_request(c, [&](handle* h) { nexo_access::details(c).succeed(h); });
    QPointer<handle> heard = nexo_access::start_request(c, [&](handle* h) { nexo_access::details(c).succeed(h); });
    // The spy's connection is the one difference between the two handles. It has to exist before
    // the loop runs, because both bodies end their handle at once.
    QSignalSpy spy(heard.data(), &handle::succeeded);
    QTRY_VERIFY(!unheard);
    QCOMPARE(spy.count(), 1);
    // Leaves time for a late deletion, so that the handle still being there means something.
    QTest::qWait(50);
    QVERIFY(heard);
}

void test_nexo_handles::cancel_only_stops_transfers()
{
    client c;
    QPointer<handle> h = nexo_access::start_request(c, [&](handle* self) { nexo_access::details(c).succeed(self); });
    end_counter ends;
    ends.watch(h);
    // The body has not run yet, so transfer_running is false and the cancel has no effect: the
    // request goes on and succeeds.
    c.cancel(h);
    QTRY_COMPARE(ends.total(), 1);
    QCOMPARE(ends.succeeded, 1);
    QVERIFY(!h->is_cancelled);
}

void test_nexo_handles::cancel_of_a_transfer_emits_cancelled()
{
    client c;
    int aborted = 0;
    int hooks = 0;
    QPointer<handle> h = nexo_access::start_request(c, [&](handle* self) {
        // The body sets by hand what a transfer would set and does not end the handle, so it stays
        // open until the cancel.
        self->transfer_running = true;
        self->cancel_action = [&] { ++aborted; };
        self->finish_hook = [&] { ++hooks; };
    });
    end_counter ends;
    ends.watch(h);
    // A cancel before the body has set the flag would be ignored, as cancel_only_stops_transfers
    // shows.
    QTRY_VERIFY(h->transfer_running);
    c.cancel(h);
    // The second call finds a finished handle, so the signal, the abort and the hook each still
    // count one.
    c.cancel(h);
    // Compared without waiting, because cancelled is emitted inside cancel itself.
    QCOMPARE(ends.cancelled, 1);
    QCOMPARE(ends.total(), 1);
    QCOMPARE(aborted, 1);
    QCOMPARE(hooks, 1);
    QCOMPARE(h->error_kind, request_error::cancelled);
    QVERIFY(h->error_code.isEmpty() && h->error_message.isEmpty());
    QVERIFY(!h->transfer_running && h->finished);
}

void test_nexo_handles::client_destruction_is_silent()
{
    fake_connector nexo;
    add_standard_endpoints(nexo);
    // The stalled answer keeps the first request open until the client is deleted.
    nexo.script("/auth/checkToken", {scripted_reply::failing(fault::stall)});
    auto* c = new client;
    sign_in(*c, nexo);
    QPointer<handle> running = send_json(*c, nexo_request());
    int aborted = 0;
    QPointer<handle> transfer = nexo_access::start_request(*c, [&](handle* self) {
        self->transfer_running = true;
        self->cancel_action = [&] { ++aborted; };
    });
    int refresh_answers = 0;
    end_counter ends;
    ends.watch(running);
    ends.watch(transfer);
    // Makes sure the request is really under way. The wait also lets the transfer's body run and
    // set its cancel_action, which the abort count below depends on.
    QVERIFY(nexo.server().wait_for_requests(1));
    // Two callers wait for a refresh when the client goes away. Neither may be answered.
    nexo_access::details(*c).refresh.refresh_nexo_session([&](bool, const vel::nexo::error_info&, const QByteArray&) { ++refresh_answers; });
    nexo_access::details(*c).refresh.refresh_nexo_session([&](bool, const vel::nexo::error_info&, const QByteArray&) { ++refresh_answers; });
    delete c;
    QTest::qWait(200);
    QVERIFY(!running && !transfer);
    QCOMPARE(ends.total(), 0);
    // Silent does not mean idle: the running transfer is still aborted, just without a signal.
    QCOMPARE(aborted, 1);
    QCOMPARE(refresh_answers, 0);
}

// A pending provider login's hook removes its connection while the client is
// torn down; a receiver that waits in an event loop meanwhile lets owners free
// other handles, which the teardown must not delete again.
void test_nexo_handles::teardown_survives_a_receiver_that_waits()
{
    auto* c = new client;
    c->set_nexo_session("a", "r", 0);
    QPointer<handle> login = c->login_provider("vault", "", "");
    QPointer<handle> released = nexo_access::start_request(*c, [](handle*) {});
    // The deletion is only queued here. It would run inside the teardown if a nested event loop
    // were started there.
    released->deleteLater();
    int states = 0;
    connect(c, &client::session_state_changed, this, [&states] {
        ++states;
        QEventLoop wait;
        QTimer::singleShot(10, &wait, &QEventLoop::quit);
        wait.exec();
    });
    delete c;
    QVERIFY(!login && !released);
    // Zero shows that destruction does not emit session_state_changed, so the waiting receiver is
    // not entered.
    QCOMPARE(states, 0);
}

void test_nexo_handles::session_preconditions()
{
    client c;
    c.init_provider_session("damsel", "p-access", "p-refresh", "https://dam.example");
    const QString id = connection_of(c, "damsel");
    c.init_provider_session("empty", "", "r", "");

    // The connection id is valid here, yet the error is about the Nexo session: that one is
    // checked first. require_sessions fails the handle itself, so the body has nothing more to do.
    QPointer<handle> no_nexo = nexo_access::start_request(c, [&](handle* h) { nexo_access::require_sessions(c, h, id); });
    end_counter first;
    first.watch(no_nexo);
    QTRY_COMPARE(first.failed, 1);
    QCOMPARE(no_nexo->error_kind, request_error::nexo_session);
    QCOMPARE(no_nexo->error_code, vel::nexo::error_code::nexo_access_token_missing());
    QCOMPARE(no_nexo->error_message, QStringLiteral("No Nexo session. Call init_nexo_session first."));

    c.set_nexo_session("a", "r", 0);
    QPointer<handle> unknown = nexo_access::start_request(c, [&](handle* h) {
        // A false result means the handle has already been failed, so the body must stop there.
        if (nexo_access::require_sessions(c, h, "nope"))
            nexo_access::details(c).succeed(h);
    });
    end_counter second;
    second.watch(unknown);
    QTRY_COMPARE(second.failed, 1);
    QCOMPARE(unknown->error_kind, request_error::provider_session);
    QCOMPARE(unknown->error_code, vel::nexo::error_code::provider_access_token_missing());
    QCOMPARE(unknown->error_message, QStringLiteral("No DAM connection \"nope\". Call login_provider first."));

    QPointer<handle> known = nexo_access::start_request(c, [&](handle* h) {
        if (nexo_access::require_sessions(c, h, id))
            nexo_access::details(c).succeed(h);
    });
    end_counter third;
    third.watch(known);
    QTRY_COMPARE(third.succeeded, 1);
}

BL_TEST_GUILESS_MAIN(test_nexo_handles)
#include "test_nexo_handles.moc"

