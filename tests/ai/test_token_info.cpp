/*
 * Follows a service as it fetches its balance and prices from a fake relay: what a good reply
 * stores and signals, what survives a failed one, how busy replies are sent again and how the
 * timer brings the next fetch. start() takes the service to its first valid answer; tests of later
 * replies then script the relay and call refresh_token_info(). token_info_pending and
 * info_refresh_timer take turns: the timer stands still while a fetch is pending and runs again
 * once it has ended, well or badly.
 */
#include "bl_test_main.h"
#include "counting_network_manager.h"
#include "fake_relay.h"
#include "message_log.h"
#include "sample_handle.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace vel::api_proxy;
using bl::test::fake_relay;
using bl::test::fault;
using bl::test::sample_service;
using bl::test::scripted_reply;

Q_DECLARE_METATYPE(bl::test::scripted_reply)

class test_token_info : public QObject {
    Q_OBJECT

private slots:
    void reply_fills_balance_and_prices();
    void later_replies_merge_prices();
    void failed_reply_keeps_values_data();
    void failed_reply_keeps_values();
    void retry_later_resends_without_signals();
    void retry_later_honours_relay_delay();
    void unreachable_relay_waits_between_resends();
    void refresh_timer_fetches_again();

private:
    // An initialised service with credentials, after its first answer.
    bool start(sample_service& service, fake_relay& relay);
};

namespace {

// The log check in failed_reply_keeps_values searches for these two strings, so they must be
// unusual enough not to turn up in a message by chance.
const char* const token = "secret-token-7f3a";
const char* const license = "license-91c2";

// Covers both units and both modes: model-a leaves the mode to the default of price(), which is
// read back as static_pricing, and model-b asks for "dynamic".
QJsonObject prices_ab()
{
    return {{"model-a", fake_relay::price("tokens", 10, 2)},
            {"model-b", fake_relay::price("credits", 3, 0, "dynamic")}};
}

} // namespace

// The relay has to know the credentials before set_auth, since the fetch that follows uses them.
// Returns false when init refuses the URL, when no full update comes within 10 s, or when one
// comes but leaves the information invalid.
bool test_token_info::start(sample_service& service, fake_relay& relay)
{
    relay.set_credentials(token, license);
    if (!service.init(relay.base_url()))
        return false;
    QSignalSpy full(&service, &base_service::full_token_info_updated);
    service.set_auth(token, license);
    // wait() accepts only a signal emitted while it runs. That works because the reply is
    // delivered by the event loop that wait() itself spins.
    return full.wait(10000) && service.current_full_token_info.valid;
}

void test_token_info::reply_fills_balance_and_prices()
{
    fake_relay relay("/relay");
    // Seven entries go in and four are kept. "Tokens" fails although it differs from the accepted
    // unit only in case, "Fixed" is no known mode, and one entry lacks a required field; each is
    // skipped alone, without spoiling the reply.
    QJsonObject prices = prices_ab();
    prices.insert("prompt_visualizer", fake_relay::price("tokens", 1, 0));
    prices.insert("bad-unit", fake_relay::price("Tokens", 5, 0));
    prices.insert("bad-mode", fake_relay::price("credits", 5, 0, "Fixed"));
    QJsonObject no_service_price = fake_relay::price("tokens", 5, 0);
    no_service_price.remove("service_price");
    prices.insert("no-service-price", no_service_price);
    QJsonObject fractional = fake_relay::price("tokens", 0, 1);
    // A fraction is still a number, so the entry passes the type check, but its value is stored as
    // 0 and not rounded to 2 or 3. The balance behaves alike: token_used 12.5 is read as 0.
    fractional.insert("service_price", 2.5);
    prices.insert("fractional", fractional);
    relay.script("token-info", {fake_relay::ok({{"token_limit", 5000}, {"token_used", 12.5},
                                                {"price_information", prices}})});

    // An expected warning has to be announced before it is logged, and the test fails if it never
    // comes, so these calls also check that each of the three skipped entries is reported.
    QTest::ignoreMessage(QtWarningMsg,
        "Skipping entry: Price information for id bad-mode has invalid pricing_mode=\"Fixed\".");
    QTest::ignoreMessage(QtWarningMsg,
        "Skipping entry: Price information for id bad-unit has invalid cost_unit=\"Tokens\".");
    QTest::ignoreMessage(QtWarningMsg,
        "Skipping entry: Price information for id no-service-price has invalid schema: Missing required field "
        "(service_price).");

    sample_service service;
    QStringList order;
    // Connected before start(), so that the signals of the very first answer are recorded in their
    // order.
    connect(&service, &base_service::token_info_updated, this, [&] { order << "token"; });
    connect(&service, &base_service::full_token_info_updated, this, [&] { order << "full"; });
    QVERIFY(start(service, relay));

    // One reply raises both signals once, the short balance first. A slot on the first signal
    // should therefore not count on the second having been sent.
    QCOMPARE(order, QStringList({"token", "full"}));
    QCOMPARE(service.current_token_info, (token_info{true, QString(), 0, 5000}));
    const full_token_info& full = service.current_full_token_info;
    QCOMPARE(full.used, 0);
    QCOMPARE(full.limit, 5000);
    QCOMPARE(full.subscription, QString());
    // QMap returns its keys sorted, so the list is alphabetical whatever the order of insertion;
    // the three rejected ids are absent.
    QCOMPARE(full.prices.keys(), QStringList({"fractional", "model-a", "model-b", "prompt_visualizer"}));
    QCOMPARE(full.prices.value("model-a"), (usage_price{tokens, static_pricing, 10, 2}));
    QCOMPARE(full.prices.value("model-b"), (usage_price{credits, dynamic_pricing, 3, 0}));
    QCOMPARE(full.prices.value("fractional"), (usage_price{tokens, static_pricing, 0, 1}));

    QVERIFY(!service.token_info_pending);
    QVERIFY(service.info_refresh_timer.isActive());
    // A single-shot timer fires once, so it has to be started again after each fetch or the
    // refreshing would stop.
    QVERIFY(service.info_refresh_timer.isSingleShot());
    // 600000 ms are ten minutes.
    QCOMPARE(service.info_refresh_timer.interval(), 600000);
    QCOMPARE(relay.requests_to("token-info").value(0).request_line, QByteArray("POST /relay//token-info HTTP/1.1"));
}

void test_token_info::later_replies_merge_prices()
{
    fake_relay relay;
    relay.price_information = prices_ab();
    sample_service service;
    QVERIFY(start(service, relay));
    // Created after start(), so the first answer is not counted.
    QSignalSpy token(&service, &base_service::token_info_updated);
    QSignalSpy full(&service, &base_service::full_token_info_updated);

    // An empty price object removes nothing: the balance moves to 30 while both prices of the
    // first answer stay.
    relay.price_information = {};
    relay.token_used = 30;
    service.refresh_token_info();
    QVERIFY(full.wait(10000));
    QCOMPARE(token.size(), 1);
    QCOMPARE(service.current_full_token_info.used, 30);
    QCOMPARE(service.current_full_token_info.prices, (QMap<QString, usage_price>{
        {"model-a", {tokens, static_pricing, 10, 2}}, {"model-b", {credits, dynamic_pricing, 3, 0}}}));

    // Prices are merged by id. model-a is replaced as a whole, from tokens 10 and 2 to credits 8
    // and 4, model-b is not mentioned and stays, and model-c is added.
    relay.price_information = {{"model-a", fake_relay::price("credits", 8, 4)},
                               {"model-c", fake_relay::price("tokens", 1, 1)}};
    service.refresh_token_info();
    QVERIFY(full.wait(10000));
    QCOMPARE(service.current_full_token_info.prices, (QMap<QString, usage_price>{
        {"model-a", {credits, static_pricing, 8, 4}},
        {"model-b", {credits, dynamic_pricing, 3, 0}},
        {"model-c", {tokens, static_pricing, 1, 1}}}));
}

void test_token_info::failed_reply_keeps_values_data()
{
    QTest::addColumn<QList<scripted_reply>>("replies");
    QTest::addColumn<QString>("warning");

    // The 2 in this row's warning is QNetworkReply::RemoteHostClosedError.
    const scripted_reply dropped = scripted_reply::failing(fault::accept_then_close);
    QTest::newRow("HTTP 500") << QList<scripted_reply>{scripted_reply::raw("relay down", 500, "text/plain")}
                              << "^Failed to fetch token-info: .* \\(\\d+\\)\\.$";
    // More drops than attempts: Qt's HTTP stack reconnects once on its own now and then.
    QTest::newRow("dropped connection") << QList<scripted_reply>(20, dropped)
                                        << "^Failed to fetch token-info: .* \\(2\\)\\.$";
    QTest::newRow("missing token_limit")
        << QList<scripted_reply>{fake_relay::ok({{"token_used", 1}, {"price_information", QJsonObject()}})}
        << "^Failed to fetch token-info: Schema error: Missing required field \\(token_limit\\)\\.$";
    // The numbers in the warning are QJsonValue types: 2 is Double and 3 is String. A number sent
    // as text is refused, not converted.
    QTest::newRow("mistyped token_used")
        << QList<scripted_reply>{fake_relay::ok({{"token_limit", 1}, {"token_used", "12"},
                                                 {"price_information", QJsonObject()}})}
        << "^Failed to fetch token-info: Schema error: Field has wrong type \\(Expected token_used to have type 2 "
           "but it has 3\\)\\.$";
    QTest::newRow("prices not an object")
        << QList<scripted_reply>{fake_relay::ok({{"token_limit", 1}, {"token_used", 1},
                                                 {"price_information", QJsonArray()}})}
        << "^Failed to fetch token-info: Schema error: Field has wrong type .*";
    QTest::newRow("malformed body") << QList<scripted_reply>{fake_relay::ok({}).with_fault(fault::malformed_body)}
                                    << "^Failed to fetch token-info: Schema error: Failed to parse response .*";
    // Unlike 700, code 501 ends the fetch even though the reply names a delay: a resend would get
    // a good answer and raise the signals that the test rules out.
    QTest::newRow("service error")
        << QList<scripted_reply>{fake_relay::service_error(501, "Tokens empty", 2000)}
        << "^Failed to fetch token-info with service error: Tokens empty \\(501\\)\\.$";
}

void test_token_info::failed_reply_keeps_values()
{
    QFETCH(QList<scripted_reply>, replies);
    QFETCH(QString, warning);

    fake_relay relay;
    relay.price_information = prices_ab();
    relay.token_used = 40;
    sample_service service;
    QVERIFY(start(service, relay));
    // A copy, not a reference, so it keeps the state from before the failure for the comparison
    // below.
    const full_token_info before = service.current_full_token_info;

    bl::test::message_log log;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QSignalSpy full(&service, &base_service::full_token_info_updated);
    // A spy named `token` would hide the credential of that name, which the loop over the log
    // needs.
    QSignalSpy token_spy(&service, &base_service::token_info_updated);
    relay.script("token-info", replies);
    service.refresh_token_info();
    // Both checks run before the event loop does, so refresh_token_info() itself must mark the
    // fetch as pending and stop the timer.
    QVERIFY(service.token_info_pending);
    QVERIFY(!service.info_refresh_timer.isActive());
    // A failed fetch raises neither update signal, so its end can only be seen by polling the
    // flag.
    QTRY_VERIFY_WITH_TIMEOUT(!service.token_info_pending, 15000);

    QCOMPARE(full.size(), 0);
    QCOMPARE(token_spy.size(), 0);
    QCOMPARE(service.current_full_token_info, before);
    QVERIFY(service.current_token_info.valid);
    QVERIFY(service.info_refresh_timer.isActive());
    // A failure does not shorten the pause: the next try comes after the usual ten minutes.
    QCOMPARE(service.info_refresh_timer.interval(), 600000);
    // One request comes from start() and at least one from the refresh. The number is a lower
    // bound because a dropped connection may be tried more than once.
    QVERIFY(relay.count("token-info") >= 2);
    // The credentials must not leak into a message, whichever way the fetch failed.
    for (const QString& message : log.messages())
        QVERIFY2(!message.contains(token) && !message.contains(license), qPrintable(message));
}

void test_token_info::retry_later_resends_without_signals()
{
    fake_relay relay;
    sample_service service;
    QVERIFY(start(service, relay));
    QSignalSpy full(&service, &base_service::full_token_info_updated);
    QSignalSpy token(&service, &base_service::token_info_updated);
    // Three busy replies are scripted; the fourth request gets the relay's normal answer with the
    // 77 set below.
    relay.script("token-info", QList<scripted_reply>(3, fake_relay::service_error(700, "Busy")));
    relay.token_used = 77;

    // Drops the request made by start(), so the total of 4 further down is three busy replies plus
    // the good one.
    relay.server().clear_records();
    service.refresh_token_info();
    QVERIFY(relay.server().wait_for_requests(3, 15000));
    // Looked at between the third request and the fourth: the fetch counts as one pending
    // operation across its resends, with no signal and no refresh timer in between.
    QVERIFY(service.token_info_pending);
    QVERIFY(!service.info_refresh_timer.isActive());
    QCOMPARE(full.size(), 0);
    QVERIFY(full.wait(15000));

    QCOMPARE(token.size(), 1);
    QCOMPARE(service.current_token_info.used, 77);
    const QList<qint64> times = relay.server().request_times();
    QCOMPARE(times.size(), 4);
    // Without a delay from the relay the resends are still spaced: four requests make three gaps,
    // each of at least 950 ms.
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] - times[i - 1] >= 950, qPrintable(QString::number(times[i] - times[i - 1])));
    QVERIFY(!service.token_info_pending);
    QVERIFY(service.info_refresh_timer.isActive());
}

void test_token_info::retry_later_honours_relay_delay()
{
    fake_relay relay;
    sample_service service;
    QVERIFY(start(service, relay));
    QSignalSpy full(&service, &base_service::full_token_info_updated);
    // The delay is in milliseconds. Five per cent early would be 2375 ms, so the bound of 2300
    // leaves some room and still lies far above the 950 used where the relay names no delay.
    relay.script("token-info", {fake_relay::service_error(700, "Busy", 2500)});

    relay.server().clear_records();
    service.refresh_token_info();
    QVERIFY(full.wait(15000));
    const QList<qint64> times = relay.server().request_times();
    QCOMPARE(times.size(), 2);
    // From 2000 ms on the resend timer is a coarse one (5 % early at most).
    QVERIFY2(times[1] - times[0] >= 2300, qPrintable(QString::number(times[1] - times[0])));
}

void test_token_info::unreachable_relay_waits_between_resends()
{
    fake_relay relay;
    sample_service service;
    QVERIFY(start(service, relay));
    auto* manager = new bl::test::counting_network_manager(&service);
    // Swapped in after start(), so the counter begins with the refresh below. The service is its
    // parent and deletes it.
    service.network_manager = manager;
    QSignalSpy full(&service, &base_service::full_token_info_updated);
    // One busy reply puts the fetch into its resending state before the relay goes away.
    relay.script("token-info", {fake_relay::service_error(700, "Busy")});

    service.refresh_token_info();
    // The busy reply must have arrived before the port closes, otherwise the first request would
    // fail as an ordinary network error. value(0) gives null while the list is empty, hence the
    // second condition.
    QTRY_VERIFY(manager->request_count() == 1 && manager->sent_replies().value(0)
                && manager->sent_replies().value(0)->isFinished());
    QVERIFY(relay.server().set_refusing(true));
    // Four requests mean at least three resends while the relay refuses connections. In this state
    // a refused connection leads to another try and does not end the fetch.
    QTRY_VERIFY_WITH_TIMEOUT(manager->request_count() >= 4, 15000);
    QVERIFY(relay.server().set_refusing(false));
    QVERIFY(full.wait(15000));

    // The gaps include those after refused connections, which fail at once and would otherwise
    // turn into a tight loop of requests.
    const QList<qint64> gaps = manager->gaps();
    for (qint64 gap : gaps)
        QVERIFY2(gap >= 950, qPrintable(QString::number(gap)));
    QVERIFY(service.current_full_token_info.valid);
}

void test_token_info::refresh_timer_fetches_again()
{
    fake_relay relay;
    sample_service service;
    QVERIFY(start(service, relay));
    QSignalSpy full(&service, &base_service::full_token_info_updated);
    // Changing the interval of a running timer restarts it, so the fetch starts about 20 ms from
    // here without a call to refresh_token_info().
    service.info_refresh_timer.setInterval(20); // scaled down; the real interval is checked above
    QVERIFY(full.wait(10000));
    // One request from start() and at least one from the timer; with so short an interval there
    // may be more.
    QVERIFY(relay.count("token-info") >= 2);
}

BL_TEST_GUILESS_MAIN(test_token_info)
#include "test_token_info.moc"
