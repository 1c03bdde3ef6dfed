/*
 * Runs the client's session refresh against a scripted connector and checks who gets which answer,
 * in what order, and which failures cost the session. Each test starts signed in through init(),
 * reaches the refresh object through nexo_access::details and hands it callbacks made by
 * event_log. Replies arrive only while the event loop turns, inside the QTRY_ macros and the
 * waits, so a plain QCOMPARE right after a call checks what that call did before returning.
 * Connector and provider refreshes use the same endpoint, /auth/refreshToken, so its script and
 * its count cover both.
 */
#include "bl_test_main.h"
#include "connector/nexo_error_code.h"
#include "nexo_test_client.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include "nexo_client_test_access.h"

using nexo_access = vel::nexo::client_test_access;

using namespace bl::test;
using vel::nexo::client;
using vel::nexo::error_info;
using vel::nexo::handle;
using vel::nexo::request_error;

namespace {

// Records what happened in order: client signals and refresh answers.
struct event_log {
    // Signals and callback names share one list, so a single comparison proves their order
    // relative to each other.
    QStringList events;
    // Filled together with results, once per answer and also on success, so the same index in both
    // lists belongs to the same answer. Signals add to events only.
    QList<error_info> errors;
    QList<bool> results;

    // The lambdas hold this and have no context object: the log must stay at its address and
    // outlive any signal the client still emits.
    void watch(client& c)
    {
        QObject::connect(&c, &client::nexo_session_changed, [this] { events << "nexo_changed"; });
        QObject::connect(&c, &client::nexo_reauth_required, [this] { events << "nexo_reauth"; });
        // The provider goes into the text, so dropping a damsel connection reads as
        // "changed:damsel" followed by "reauth".
        QObject::connect(&c, &client::provider_session_changed, [this](const QString& p) { events << "changed:" + p; });
        QObject::connect(&c, &client::provider_reauth_required, [this](const QString&) { events << "reauth"; });
    }
    // The callback writes into this log, so the log must outlive the refresh it is given to.
    vel::nexo::refresh_callback answer(const QString& name)
    {
        return [this, name](bool ok, const error_info& e, const QByteArray&) {
            events << name;
            results << ok;
            errors << e;
        };
    }
};

// The reply never completes, so a refresh that meets it can end only by its own time-out.
scripted_reply timed_out()
{
    return scripted_reply::failing(fault::stall);
}

} // namespace

// The reply travels through the QVariant-based test table as a column type, which needs this
// declaration at global scope, ahead of addColumn and QFETCH.
Q_DECLARE_METATYPE(bl::test::scripted_reply)

class test_nexo_session_refresh : public QObject {
    Q_OBJECT

private slots:
    void init();
    void callers_during_a_refresh_share_it_in_order();
    void stale_requests_share_one_refresh();
    void drop_rules_data();
    void drop_rules();
    void refresh_without_refresh_token_drops_at_once();
    void clearing_during_a_refresh_discards_its_tokens();
    void stored_reply_keeps_what_it_lacks();
    void staleness_rule();
    void set_session_expiry();
    void provider_refresh_renews_connector_token_once();
    void provider_refresh_drop_rule();
    void provider_refresh_success_forgets_expiry();
    void clearing_sessions();
    void new_session_during_a_refresh_keeps_its_tokens();

private:
    // Declared before the client and therefore destroyed after it, so the client never outlives
    // the connector it talks to.
    std::unique_ptr<fake_connector> nexo;
    std::unique_ptr<client> c;
};

// Runs before each test and before each row of a data table, so no dropped session or leftover
// script carries over.
void test_nexo_session_refresh::init()
{
    // The old client has to go first; the next line destroys the connector it was using.
    c.reset();
    nexo = std::make_unique<fake_connector>();
    add_standard_endpoints(*nexo);
    c = std::make_unique<client>();
    sign_in(*c, *nexo);
}

void test_nexo_session_refresh::callers_during_a_refresh_share_it_in_order()
{
    // The reply carries no refresh_token, which is what the last check of this test relies on.
    nexo->script("/auth/refreshToken",
                 {scripted_reply::json(QJsonObject{{"access_token", "fresh"}, {"expires_in", 600}}).with_delay(200)});
    event_log log;
    nexo_access::details(*c).refresh.refresh_nexo_session(log.answer("starter"));
    nexo_access::details(*c).refresh.refresh_nexo_session(log.answer("w1"));
    nexo_access::details(*c).refresh.refresh_nexo_session(log.answer("w2"));
    nexo_access::details(*c).refresh.refresh_nexo_session(log.answer("w3"));
    // Joining a running refresh must not call back from inside the call.
    QVERIFY(log.events.isEmpty());
    QTRY_COMPARE(log.results.size(), 4);
    // The caller that started the refresh is answered first, then the others in the order they
    // joined.
    QCOMPARE(log.events, (QStringList{"starter", "w1", "w2", "w3"}));
    QCOMPARE(log.results, (QList<bool>{true, true, true, true}));
    QCOMPARE(nexo->count("/auth/refreshToken"), 1);
    QCOMPARE(c->get_nexo_access_token(), QStringLiteral("fresh"));
    // A reply without a refresh token leaves the one from the sign-in in place.
    QCOMPARE(nexo_access::details(*c).nexo_session.refresh_token, nexo->refresh_token);
}

void test_nexo_session_refresh::stale_requests_share_one_refresh()
{
    // Ten seconds lie inside the margin that staleness_rule pins down, so each of the requests
    // below needs a renewed token before it may go out.
    nexo->issue_session(QDateTime::currentDateTimeUtc().addSecs(10));
    c->init_nexo_session(nexo->base_url(), nexo->access_token, nexo->refresh_token);
    QList<QPointer<handle>> handles;
    QStringList order;
    // Each lambda copies the pointer to a string literal, which stays valid after the loop. Only
    // the number of successes is compared, not their order.
    for (const char* name : {"a", "b", "c"}) {
        handles << send_json(*c, nexo_request());
        connect(handles.last(), &handle::succeeded, this, [&order, name] { order << QString::fromLatin1(name); });
    }
    QTRY_COMPARE(order.size(), 3);
    QCOMPARE(nexo->count("/auth/refreshToken"), 1);
    // Three sends for three requests: none went out with the stale token and had to be repeated.
    QCOMPARE(nexo->count("/auth/checkToken"), 3);
}

// Each row pairs a refresh reply with its effect. The codes alone do not tell a drop from a keep:
// 503 and 404 both end as nexo-refresh-failed, yet only 404 drops the session.
void test_nexo_session_refresh::drop_rules_data()
{
    QTest::addColumn<scripted_reply>("reply");
    QTest::addColumn<bool>("dropped");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    const int session = int(request_error::nexo_session);
    QTest::newRow("503 keeps") << scripted_reply::raw("busy", 503) << false << session << "nexo-refresh-failed";
    QTest::newRow("429 keeps") << scripted_reply::raw("", 429) << false << session << "nexo-rate-limited";
    QTest::newRow("time-out keeps") << timed_out() << false << int(request_error::network) << "nexo-refresh-failed";
    // The status 401 is not enough to drop the session. This row and the next differ only in the
    // error code and message, and only nexo-access-token-invalid drops it.
    QTest::newRow("401 other code keeps") << fake_connector::error_reply(401, "refresh-expired", "Expired.") << false
                                          << session << "refresh-expired";
    QTest::newRow("401 invalid token drops")
        << fake_connector::error_reply(401, "nexo-access-token-invalid", "No.") << true << session
        << "nexo-access-token-invalid";
    QTest::newRow("404 drops") << scripted_reply::raw("", 404) << true << session << "nexo-refresh-failed";
    // A new refresh token does not make up for an absent access token: the reply counts as invalid
    // and r2 is not used.
    QTest::newRow("no access token drops") << scripted_reply::json(QJsonObject{{"refresh_token", "r2"}}) << true
                                           << session << "nexo-invalid-response";
}

void test_nexo_session_refresh::drop_rules()
{
    QFETCH(scripted_reply, reply);
    QFETCH(bool, dropped);
    // Should one refresh try more than once, up to six attempts meet the same reply, so the
    // outcome belongs to the row and not to the standard endpoint.
    nexo->script("/auth/refreshToken", {reply, reply, reply, reply, reply, reply});
    if (reply.mode == fault::stall)
        nexo_access::details(*c).refresh.refresh_timeout_ms = 150; // a scaled-down stall time-out
    const QString access = c->get_nexo_access_token();
    event_log log;
    log.watch(*c);
    nexo_access::details(*c).refresh.refresh_nexo_session(log.answer("callback"));
    // Allows more than the macro's usual five seconds, for a refresh that answers late.
    QTRY_VERIFY_WITH_TIMEOUT(!log.results.isEmpty(), 20000);
    QCOMPARE(log.results.first(), false);
    QTEST(int(log.errors.first().kind), "kind");
    QTEST(log.errors.first().code, "code");
    // On a drop both signals come before the callback, so the callback already sees a client
    // without a session. A failure that keeps the session emits neither of them.
    const QStringList expected = dropped ? QStringList{"nexo_changed", "nexo_reauth", "callback"}
                                         : QStringList{"callback"};
    QCOMPARE(log.events, expected);
    QCOMPARE(c->has_nexo_session(), !dropped);
    if (!dropped)
        QCOMPARE(c->get_nexo_access_token(), access);
    // Whatever the outcome, the running mark must be down again, or the next caller would be taken
    // for one that joins a refresh in progress.
    QVERIFY(!nexo_access::details(*c).refresh.nexo_refresh_running);
}

void test_nexo_session_refresh::refresh_without_refresh_token_drops_at_once()
{
    // The empty second argument is the refresh token; without it there is nothing to send to the
    // connector.
    c->set_nexo_session("access", "", 0);
    event_log log;
    log.watch(*c);
    nexo_access::details(*c).refresh.refresh_nexo_session(log.answer("callback"));
    // Compared without waiting: here signals and callback run inside refresh_nexo_session, so a
    // caller must be ready for its callback before the call returns.
    QCOMPARE(log.events, (QStringList{"nexo_changed", "nexo_reauth", "callback"}));
    QCOMPARE(log.errors.first().code, vel::nexo::error_code::nexo_refresh_token_missing());
    QCOMPARE(log.errors.first().message, QStringLiteral("No Nexo refresh token. Run the token exchange again."));
    // Nothing was sent at all, not even by the sign-in in init().
    QCOMPARE(nexo->total_count(), 0);
}

void test_nexo_session_refresh::clearing_during_a_refresh_discards_its_tokens()
{
    // The delay holds the reply back until the session has been cleared, the waiter answered and a
    // replacement set.
    nexo->script("/auth/refreshToken", {scripted_reply::json(QJsonObject{{"access_token", "late"},
                                                                         {"refresh_token", "late-r"}})
                                            .with_delay(300)});
    event_log log;
    nexo_access::details(*c).refresh.refresh_nexo_session(log.answer("starter"));
    nexo_access::details(*c).refresh.refresh_nexo_session(log.answer("waiter"));
    // Makes sure the request is on its way, so that the clear meets a refresh in flight.
    QVERIFY(nexo->server().wait_for_requests(1));
    c->clear_nexo_session();
    QVERIFY(log.events.isEmpty()); // waiters hear it on the next turn, not inside the clear
    // The waiter is released by the clear; the starter hears only when its own reply arrives,
    // after the replacement is in place.
    QTRY_COMPARE(log.events, QStringList{"waiter"});
    c->set_nexo_session("replacement", "replacement-r", 0);
    QTRY_COMPARE(log.events, (QStringList{"waiter", "starter"}));
    // Starter and waiter get the same error, although they are answered at different times.
    for (const error_info& e : log.errors) {
        QCOMPARE(e.code, vel::nexo::error_code::nexo_refresh_failed());
        QCOMPARE(e.message, QStringLiteral("The Nexo session changed during the refresh."));
    }
    QCOMPARE(c->get_nexo_access_token(), QStringLiteral("replacement"));
    QCOMPARE(nexo_access::details(*c).nexo_session.refresh_token, QStringLiteral("replacement-r"));

    // A new refresh after the forgotten one runs normally.
    nexo->refresh_token = "replacement-r";
    // The one scripted reply is used up, so this refresh meets the standard endpoint, which was
    // just given the replacement's refresh token to match. Success shows that the discarded
    // refresh does not block later ones.
    nexo_access::details(*c).refresh.refresh_nexo_session(log.answer("next"));
    QTRY_COMPARE(log.events.size(), 3);
    QCOMPARE(log.results.last(), true);
}

// Calls store_nexo_session directly, without a request, with three replies that each lack
// something else.
void test_nexo_session_refresh::stored_reply_keeps_what_it_lacks()
{
    const QDateTime exp = QDateTime::currentDateTimeUtc().addSecs(7200);
    const QString jwt = fake_connector::make_token(exp);
    auto& d = nexo_access::details(*c);
    // Without expires_in the expiry is read from the token's own "exp". That claim counts whole
    // seconds, hence the comparison in seconds.
    d.refresh.store_nexo_session(QJsonObject{{"access_token", jwt}});
    QCOMPARE(d.nexo_session.access_token, jwt);
    QCOMPARE(d.nexo_session.refresh_token, nexo->refresh_token);
    QCOMPARE(d.nexo_session.access_expires_at.toSecsSinceEpoch(), exp.toSecsSinceEpoch());

    // An opaque token has no "exp", so the expiry becomes unknown; keeping the two hours of the
    // previous token would be wrong. An empty refresh_token counts as absent and the old one
    // stays.
    d.refresh.store_nexo_session(QJsonObject{{"access_token", "opaque"}, {"refresh_token", ""}});
    QVERIFY(!d.nexo_session.access_expires_at.isValid());
    QVERIFY(!d.refresh.nexo_access_stale());
    QCOMPARE(d.nexo_session.refresh_token, nexo->refresh_token);

    const QDateTime before = QDateTime::currentDateTimeUtc();
    // Here the old access token is kept and only its expiry moves. The refresh itself is stricter:
    // the "no access token drops" row shows it refusing such a reply.
    d.refresh.store_nexo_session(QJsonObject{{"expires_in", 3600}});
    QCOMPARE(d.nexo_session.access_token, QStringLiteral("opaque"));
    // The expiry is counted from a clock reading slightly later than before, so two seconds of
    // slack are allowed.
    QVERIFY(qAbs(before.secsTo(d.nexo_session.access_expires_at) - 3600) <= 2);
}

// Places the margin between 60 and 65 seconds. With 60 set, slightly less remains when the check
// runs, so the token is stale; with 65 it is still good, with a few seconds to spare for a slow
// run.
void test_nexo_session_refresh::staleness_rule()
{
    auto& d = nexo_access::details(*c);
    d.nexo_session.access_expires_at = QDateTime::currentDateTimeUtc().addSecs(60);
    QVERIFY(d.refresh.nexo_access_stale());
    d.nexo_session.access_expires_at = QDateTime::currentDateTimeUtc().addSecs(65);
    QVERIFY(!d.refresh.nexo_access_stale());
    // An unknown expiry counts as not stale, so opaque tokens do not cause a refresh before each
    // request.
    d.nexo_session.access_expires_at = QDateTime();
    QVERIFY(!d.refresh.nexo_access_stale());
}

void test_nexo_session_refresh::set_session_expiry()
{
    const QDateTime exp = QDateTime::currentDateTimeUtc().addSecs(90);
    const QString jwt = fake_connector::make_token(exp);
    QSignalSpy changes(c.get(), &client::nexo_session_changed);
    QSignalSpy states(c.get(), &client::session_state_changed);
    // A lifetime of 0 means none was given, so the expiry comes from the token, 90 seconds ahead.
    c->set_nexo_session(jwt, "r", 0);
    QCOMPARE(nexo_access::details(*c).nexo_session.access_expires_at.toSecsSinceEpoch(), exp.toSecsSinceEpoch());
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // A given lifetime wins over the token: an hour from now, not the 90 seconds of its "exp".
    c->set_nexo_session(jwt, "r", 3600);
    QVERIFY(qAbs(before.secsTo(nexo_access::details(*c).nexo_session.access_expires_at) - 3600) <= 2);
    // Each call emits both signals once, even the second one, which sets the same tokens again.
    QCOMPARE(changes.count(), 2);
    QCOMPARE(states.count(), 2);
}

void test_nexo_session_refresh::provider_refresh_renews_connector_token_once()
{
    const QString id = connect_damsel(*c, *nexo);
    // Only the connector's side changes. The client still sends its old token and learns of the
    // refusal from the reply.
    nexo->access_token = "revoked"; // the first provider refresh meets a refused connector token
    event_log log;
    nexo_access::details(*c).refresh.refresh_provider_session(id, log.answer("first"));
    nexo_access::details(*c).refresh.refresh_provider_session(id, log.answer("waiter"));
    QTRY_COMPARE(log.results.size(), 2);
    QCOMPARE(log.results, (QList<bool>{true, true}));
    QCOMPARE(log.events, (QStringList{"first", "waiter"}));
    QCOMPARE(nexo->count("/auth/refreshToken"), 3); // provider, connector, provider again
    QVERIFY(c->get_connection_access_token(id) != "dam-access");

    // Refused again after the renewal: the callers fail, the connection stays.
    const auto refused = fake_connector::error_reply(401, "nexo-access-token-invalid", "No.");
    // The script follows the order of the calls: provider refresh refused, connector token
    // renewed, provider refresh refused again. One renewal per provider refresh is the limit,
    // otherwise the two could alternate without end.
    nexo->script("/auth/refreshToken",
                 {refused, scripted_reply::json(QJsonObject{{"access_token", nexo->access_token}}), refused});
    nexo_access::details(*c).refresh.refresh_provider_session(id, log.answer("again"));
    QTRY_COMPARE(log.results.size(), 3);
    QCOMPARE(log.results.last(), false);
    QCOMPARE(log.errors.last().code, vel::nexo::error_code::nexo_access_token_invalid());
    // The code speaks of the connector token, but the kind is that of the refresh the caller asked
    // for. The same code drops the session when it answers a connector refresh, see
    // drop_rules_data; here both sessions stay.
    QCOMPARE(log.errors.last().kind, request_error::provider_session);
    QVERIFY(c->has_connection(id));
    QVERIFY(c->has_nexo_session());
}

void test_nexo_session_refresh::provider_refresh_drop_rule()
{
    c->init_provider_session("damsel", "dam-access", "dam-refresh", "");
    const QString id = connection_of(*c, "damsel");
    // The first refresh below takes the 403, the second the 503.
    nexo->script("/auth/refreshToken",
                 {fake_connector::error_reply(403, "integration-auth-failed", "Refused."), scripted_reply::raw("", 503)});
    event_log log;
    // Watching starts after init_provider_session, so that whatever it emits stays out of the
    // compared order.
    log.watch(*c);
    nexo_access::details(*c).refresh.refresh_provider_session(id, log.answer("callback"));
    QTRY_COMPARE(log.results.size(), 1);
    QCOMPARE(log.events, (QStringList{"changed:damsel", "reauth", "callback"}));
    QCOMPARE(log.errors.first().code, QStringLiteral("integration-auth-failed"));
    QVERIFY(!c->has_connection(id));

    // A transient failure keeps the connection; a connection without refresh token is dropped at once.
    c->init_provider_session("damsel", "dam-access", "dam-refresh", "");
    // The first id went away with its connection, so the new one is looked up again.
    const QString second = connection_of(*c, "damsel");
    nexo_access::details(*c).refresh.refresh_provider_session(second, log.answer("transient"));
    QTRY_COMPARE(log.results.size(), 2);
    QCOMPARE(log.errors.last().code, vel::nexo::error_code::nexo_provider_refresh_failed());
    QVERIFY(c->has_connection(second));

    c->init_provider_session("norefresh", "a", "", "");
    const QString third = connection_of(*c, "norefresh");
    nexo_access::details(*c).refresh.refresh_provider_session(third, log.answer("missing"));
    // Compared without waiting: with an empty refresh token the callback runs before the call
    // returns, as for the connector session.
    QCOMPARE(log.results.size(), 3);
    QCOMPARE(log.errors.last().code, vel::nexo::error_code::provider_refresh_token_missing());
    QVERIFY(!c->has_connection(third));
}

void test_nexo_session_refresh::provider_refresh_success_forgets_expiry()
{
    // This refresh meets the standard endpoint, not a script, so the connector has to know the
    // token pair.
    nexo->add_provider_session("dam-access", "dam-refresh");
    c->init_provider_session("damsel", "dam-access", "dam-refresh", "https://dam.example");
    const QString id = connection_of(*c, "damsel");
    nexo_access::details(*c).connections[id].access_expires_at = QDateTime::currentDateTimeUtc().addSecs(100);
    event_log log;
    nexo_access::details(*c).refresh.refresh_provider_session(id, log.answer("callback"));
    QTRY_COMPARE(log.results.size(), 1);
    QVERIFY(log.results.first());
    // The old expiry belonged to the replaced token. Kept, it would make the client judge the new
    // token by the wrong time.
    QVERIFY(!nexo_access::details(*c).connections.value(id).access_expires_at.isValid());
    const QVariantMap saved = c->session_state().value("connections").toMap().value(id).toMap();
    // An unknown expiry is left out of the saved state, not written as an empty value.
    QVERIFY(!saved.contains("access_expires_at"));
    QCOMPARE(saved.value("provider_id").toString(), QStringLiteral("damsel"));
    QCOMPARE(saved.value("server_url").toString(), QStringLiteral("https://dam.example"));
}

void test_nexo_session_refresh::clearing_sessions()
{
    // Two connections to one provider and one to another, to tell counts per connection from
    // counts per provider.
    c->init_provider_session("damsel", "a1", "r1", "");
    c->init_provider_session("damsel", "a2", "r2", "");
    c->init_provider_session("other", "a3", "r3", "");
    QCOMPARE(c->connections().size(), 3);
    QCOMPARE(c->connected_providers().size(), 2); // each provider once
    QSignalSpy provider_changes(c.get(), &client::provider_session_changed);
    c->clear_provider_session("damsel");
    // Two connections went, but the signal comes once for the provider.
    QCOMPARE(provider_changes.count(), 1);
    QCOMPARE(c->connections().size(), 1);

    QSignalSpy states(c.get(), &client::session_state_changed);
    c->clear_nexo_and_provider_sessions();
    QVERIFY(!c->has_nexo_session());
    QVERIFY(c->connections().isEmpty());
    QCOMPARE(provider_changes.count(), 2);
    QCOMPARE(provider_changes.last().first().toString(), QStringLiteral("other"));
    const QVariantMap last = states.last().first().toMap();
    // With nothing left to keep, the "nexo" and "connections" keys are absent, not empty.
    QCOMPARE(last, (QVariantMap{{"__type__", "nexo_session"}, {"version", 2}}));
}

// A sign-in that lands while a refresh runs is not overwritten by that refresh's late tokens.
void test_nexo_session_refresh::new_session_during_a_refresh_keeps_its_tokens()
{
    // Differs from the clearing test in that a session exists throughout, so the late reply has to
    // be recognised as belonging to the earlier one.
    nexo->script("/auth/refreshToken", {scripted_reply::json(QJsonObject{{"access_token", "late"},
                                                                         {"refresh_token", "late-r"}})
                                            .with_delay(300)});
    event_log log;
    nexo_access::details(*c).refresh.refresh_nexo_session(log.answer("starter"));
    QVERIFY(nexo->server().wait_for_requests(1));
    c->set_nexo_session("signed-in", "signed-in-r", 0);
    QTRY_COMPARE(log.events, QStringList{"starter"});
    // False tells the caller that this refresh stored nothing; it does not mean that the client
    // has no session.
    QCOMPARE(log.results, QList<bool>{false});
    QCOMPARE(c->get_nexo_access_token(), QStringLiteral("signed-in"));
    QCOMPARE(nexo_access::details(*c).nexo_session.refresh_token, QStringLiteral("signed-in-r"));
}

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
BL_TEST_GUILESS_MAIN(test_nexo_session_refresh)
#include "test_nexo_session_refresh.moc"

