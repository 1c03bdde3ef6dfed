/*
 * Exercises the common base of the relay clients against a fake relay: how the address, path and
 * credentials become a request, when token information is fetched, how handles are settled, and
 * where debug data is written. A test usually starts a relay, initialises a service with its
 * address, acts, and then inspects the requests the relay recorded and the signals the service
 * emitted. Handles are children of the service. Tests that expect no request wait a short while
 * before counting, since a refresh is queued and not sent within the call.
 */
#include "bl_test_main.h"
#include "fake_http_server.h"
#include "fake_relay.h"
#include "sample_handle.h"

#include "vel/net/network_request.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vel::api_proxy;
using bl::test::fake_relay;
using bl::test::sample_handle;
using bl::test::sample_service;
using bl::test::scripted_reply;

class test_base_service : public QObject {
    Q_OBJECT

private slots:
    void init_keeps_first_url_and_adds_slash();
    void request_envelope_overrides_caller_credentials();
    void request_path_joined_as_text_data();
    void request_path_joined_as_text();
    void path_segment_encodes_one_segment_data();
    void path_segment_encodes_one_segment();
    void set_auth_sends_one_request_and_none_in_flight();
    void set_auth_unchanged_pair_does_nothing();
    void set_auth_cleared_emits_invalid_keeps_prices();
    void set_auth_before_init_only_stores();
    void changed_url_refreshes();
    void mark_error_delivers_finished_once();
    void cancelled_handle_never_finishes();
    void complete_request_settles_handle();
    void token_counts_of_paid_reply();
    void debug_dump_stays_in_its_folder();
    void debug_dump_names_from_outside_data();
    void debug_dump_names_from_outside();
    void credentials_never_follow_a_redirect_elsewhere_data();
    void credentials_never_follow_a_redirect_elsewhere();
};

namespace {

// A missing or unreadable body gives an empty object, so the comparisons on its fields fail
// without a crash.
QJsonObject body_of(const bl::test::recorded_request& request)
{
    return QJsonDocument::fromJson(request.body).object();
}

} // namespace

// The first usable address wins. An empty one is refused and leaves the service uninitialised, and
// a missing final slash is added, because request paths are appended directly to the stored text.
void test_base_service::init_keeps_first_url_and_adds_slash()
{
    sample_service service;
    QVERIFY(!service.init(QString()));
    QVERIFY(!service.initialized);

    // Nothing has to listen at this address: init stores it without contacting it.
    QVERIFY(service.init("http://127.0.0.1:9/relay"));
    QCOMPARE(service.service_url, QString("http://127.0.0.1:9/relay/"));
    // A second init reports success but keeps the first address. Changing it later is the work of
    // set_service_url.
    QVERIFY(service.init("http://127.0.0.1:9/other"));
    QCOMPARE(service.service_url, QString("http://127.0.0.1:9/relay/"));

    sample_service slashed;
    QVERIFY(slashed.init("http://127.0.0.1:9/relay/"));
    QCOMPARE(slashed.service_url, QString("http://127.0.0.1:9/relay/"));
}

// The service writes its credentials over fields of the same name in the caller's data, so a
// caller cannot send another pair by way of the body.
void test_base_service::request_envelope_overrides_caller_credentials()
{
    fake_relay relay;
    relay.on("echo", [](const auto&, const auto&) { return fake_relay::ok({}); });
    sample_service service;
    QVERIFY(service.init(relay.base_url()));
    service.auth_token = "token-A";
    service.auth_id = "license-B";

    auto* reply = service.make_service_request(
        "echo", {{"prompt", "a cat"}, {"myvel_token", "forged"}, {"license_id", "forged"}});
    QSignalSpy finished(reply, &vel::network_request::Reply::finished);
    QVERIFY(finished.wait(10000));
    // The test received the reply directly and has to delete it; complete_request, which disposes
    // of replies, is not involved here.
    delete reply;

    // value(0) gives an empty record when nothing arrived, so the checks below fail in an orderly
    // way.
    const auto request = relay.requests_to("echo").value(0);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    // Compact JSON has no line breaks, whereas the indented form would.
    QVERIFY(!request.body.contains('\n'));
    const QJsonObject body = body_of(request);
    QCOMPARE(body.value("myvel_token").toString(), QString("token-A"));
    QCOMPARE(body.value("license_id").toString(), QString("license-B"));
    QCOMPARE(body.value("prompt").toString(), QString("a cat"));
    // The prompt and the two credentials: the forged values were replaced and no extra field was
    // added.
    QCOMPARE(body.size(), 3);
    // The credentials travel in the body only.
    QVERIFY(!request.target.contains("token-A") && !request.target.contains("license-B"));
    for (const auto& header : request.headers)
        QVERIFY(!header.second.contains("token-A") && !header.second.contains("license-B"));
}

// The path is appended as text to a base that ends in a slash. "/relay" is stored with "/relay/"
// at its end, so "/token-info" gives "/relay//token-info", while "models/x" gives
// "/relay/models/x". The double slash is expected and must not be tidied away.
void test_base_service::request_path_joined_as_text_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("leading slash doubles") << "/relay" << "/token-info" << QByteArray("POST /relay//token-info HTTP/1.1");
    QTest::newRow("no leading slash") << "/relay" << "models/x" << QByteArray("POST /relay/models/x HTTP/1.1");
    QTest::newRow("deeper base") << "/api/v1" << "/token-info" << QByteArray("POST /api/v1//token-info HTTP/1.1");
    QTest::newRow("visualizer base") << "/vis" << "/token-info" << QByteArray("POST /vis//token-info HTTP/1.1");
}

void test_base_service::request_path_joined_as_text()
{
    QFETCH(QString, prefix);
    QFETCH(QString, path);
    QFETCH(QByteArray, line);

    fake_relay relay(prefix);
    sample_service service;
    QVERIFY(service.init(relay.base_url()));
    auto* reply = service.make_service_request(path, {});
    QSignalSpy finished(reply, &vel::network_request::Reply::finished);
    QVERIFY(finished.wait(10000));
    delete reply;
    // The whole request line is compared, so any normalising of the path on its way to the server
    // would show.
    QCOMPARE(relay.server().requests().value(0).request_line, line);
}

void test_base_service::path_segment_encodes_one_segment_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QByteArray>("target");

    // Letters, digits and the signs - _ . ~ are unreserved in URLs and pass unchanged.
    QTest::newRow("ordinary id") << "img-gen_v1.5~b" << QByteArray("/relay/model/img-gen_v1.5~b");
    // An encoded slash keeps the id within one segment; a plain one would address a different
    // route.
    QTest::newRow("slash") << "a/b" << QByteArray("/relay/model/a%2Fb");
    QTest::newRow("query and fragment") << "x?y#z" << QByteArray("/relay/model/x%3Fy%23z");
    // The percent sign is encoded as well, or the server would read it as the start of an escape.
    QTest::newRow("space and percent") << "a b%" << QByteArray("/relay/model/a%20b%25");
    QTest::newRow("dots inside") << "..a.." << QByteArray("/relay/model/..a..");
    // A segment of one or two dots is special in a URL, even when written as %2E. It is therefore
    // encoded twice: ".." becomes "%2E%2E" and then "%252E%252E". Without this the request could
    // climb out of "model/". Dots within a longer id, as in the row before, need no such care.
    QTest::newRow("dot dot stays below the path") << ".." << QByteArray("/relay/model/%252E%252E");
    QTest::newRow("dot stays below the path") << "." << QByteArray("/relay/model/%252E");
    // The letter è is the two bytes C3 A8 in UTF-8, and each of them is escaped.
    QTest::newRow("non-ascii") << QString::fromUtf8("modèl") << QByteArray("/relay/model/mod%C3%A8l");
}

void test_base_service::path_segment_encodes_one_segment()
{
    QFETCH(QString, id);
    QFETCH(QByteArray, target);

    fake_relay relay("/relay");
    sample_service service;
    QVERIFY(service.init(relay.base_url()));
    // Only the id goes through path_segment. Encoding the whole path would also escape the slash
    // after "model".
    auto* reply = service.make_service_request("model/" + base_service::path_segment(id), {});
    QSignalSpy finished(reply, &vel::network_request::Reply::finished);
    QVERIFY(finished.wait(10000));
    delete reply;
    QCOMPARE(relay.server().requests().value(0).target, target);
}

void test_base_service::set_auth_sends_one_request_and_none_in_flight()
{
    fake_relay relay;
    // The reply is held back, so the first request stays in flight for the rest of the test.
    relay.script("token-info", {scripted_reply::failing(bl::test::fault::stall)});
    sample_service service;
    QVERIFY(service.init(relay.base_url()));

    // set_auth stores the pair at once but only queues the refresh. By the time the first refresh
    // runs, the second pair is already stored, which is why the one request carries token-2.
    service.set_auth("token-1", "license-1");
    service.set_auth("token-2", "license-2"); // a second queued refresh meets the first in flight
    QVERIFY(relay.server().wait_for_requests(1));
    QVERIFY(service.token_info_pending);
    // Neither a new pair nor an explicit refresh sends a second request while one is pending.
    service.set_auth("token-3", "license-3");
    service.refresh_token_info();
    // Gives a surplus request time to arrive before the count.
    QTest::qWait(300);
    QCOMPARE(relay.count("token-info"), 1);
    QCOMPARE(body_of(relay.requests_to("token-info").value(0)).value("myvel_token").toString(), QString("token-2"));
}

void test_base_service::set_auth_unchanged_pair_does_nothing()
{
    fake_relay relay;
    sample_service service;
    QVERIFY(service.init(relay.base_url()));
    QSignalSpy updated(&service, &base_service::full_token_info_updated);
    service.set_auth("token-1", "license-1");
    QVERIFY(updated.wait(10000));

    // The pair equals the stored one, so neither a request nor a signal may follow. The counts of
    // one both stem from the first call.
    service.set_auth("token-1", "license-1");
    QTest::qWait(200);
    QCOMPARE(relay.count("token-info"), 1);
    QCOMPARE(updated.size(), 1);
}

// An empty token marks the token information invalid at once and without asking the relay. The
// last known counts, subscription and prices stay readable.
void test_base_service::set_auth_cleared_emits_invalid_keeps_prices()
{
    fake_relay relay;
    relay.price_information = QJsonObject{{"model-a", fake_relay::price("tokens", 4, 1)}};
    relay.token_used = 7;
    sample_service service;
    QVERIFY(service.init(relay.base_url()));
    QSignalSpy full(&service, &base_service::full_token_info_updated);
    service.set_auth("token-1", "license-1");
    QVERIFY(full.wait(10000));
    QVERIFY(service.current_full_token_info.valid);

    // Connected only after the first update, so the list holds nothing but the signals that the
    // clearing emits.
    QStringList order;
    connect(&service, &base_service::token_info_updated, this, [&](const token_info& info) {
        order << QString("token:%1").arg(info.valid);
    });
    connect(&service, &base_service::full_token_info_updated, this, [&](const full_token_info& info) {
        order << QString("full:%1").arg(info.valid);
    });
    // The licence is still given: an empty token alone is enough to count as cleared. The list is
    // compared right after the call, so both signals have to come during it, the short form before
    // the full one.
    service.set_auth(QString(), "license-1");
    QCOMPARE(order, QStringList({"token:0", "full:0"}));
    // Only the valid flags fall; the 7 used tokens set on the relay above are kept.
    QCOMPARE(service.current_token_info.used, 7);
    QCOMPARE(service.current_token_info.subscription, QString("pro"));
    QCOMPARE(service.current_full_token_info.prices.value("model-a").base_cost, 4);
    QTest::qWait(200);
    QCOMPARE(relay.count("token-info"), 1);
}

void test_base_service::set_auth_before_init_only_stores()
{
    fake_relay relay;
    sample_service service;
    QSignalSpy updated(&service, &base_service::token_info_updated);
    // The test fails if this warning does not come, so the message is part of what is checked.
    QTest::ignoreMessage(QtWarningMsg, "set_auth called without calling init first.");
    service.set_auth("token-1", "license-1");
    QCOMPARE(service.auth_token, QString("token-1"));
    QCOMPARE(service.auth_id, QString("license-1"));

    QVERIFY(service.init(relay.base_url())); // sends nothing by itself
    QTest::qWait(200);
    // The pair stored before init stays unsent until something asks for a refresh.
    QCOMPARE(relay.count("token-info"), 0);
    QCOMPARE(updated.size(), 0);
}

// A new address makes the service fetch the token information from there. No credentials are set
// in this test, so the change of address alone has to be the cause.
void test_base_service::changed_url_refreshes()
{
    fake_relay first;
    fake_relay second("/v2");
    sample_service service;
    QVERIFY(service.init(first.base_url()));
    QSignalSpy updated(&service, &base_service::full_token_info_updated);
    service.set_service_url(first.base_url()); // stored form differs only by the slash: still a change
    QVERIFY(updated.wait(10000));
    QCOMPARE(first.count("token-info"), 1);

    service.set_service_url(second.base_url());
    // The refresh triggered by the second change must go to the new relay, not to the one used
    // before.
    QVERIFY(second.server().wait_for_requests(1));
    QCOMPARE(second.requests_to("token-info").size(), 1);
}

// A second error replaces the code and the text of the first but does not emit finished again. No
// event loop runs in this test, so the signal is emitted within the calls themselves.
void test_base_service::mark_error_delivers_finished_once()
{
    sample_service service;
    auto* handle = new sample_handle(&service);
    QSignalSpy finished(handle, &sample_handle::finished);
    service.mark_error_with_default_description(handle, network_error);
    handle->mark_error(image_decode_failed, "second");

    QCOMPARE(finished.size(), 1);
    QVERIFY(!handle->success);
    QVERIFY(handle->finished_emitted);
    QCOMPARE(handle->error, image_decode_failed);
    QCOMPARE(handle->error_text, QString("second"));
}

// Cancelling silences the handle without freezing it: a later error is still recorded, but
// finished is not emitted and finished_emitted stays false.
void test_base_service::cancelled_handle_never_finishes()
{
    sample_service service;
    auto* handle = new sample_handle(&service);
    QSignalSpy finished(handle, &sample_handle::finished);
    handle->cancel();
    service.mark_error_with_default_description(handle, not_initialized);

    QCOMPARE(finished.size(), 0);
    QCOMPARE(handle->error, not_initialized);
    QCOMPARE(handle->error_text, QString("An internal error happened: api_proxy not inizialized"));
    QVERIFY(!handle->finished_emitted);
}

// Hands a finished reply to complete_request for three kinds of handle. One with a listener is
// finished and kept, one without a listener is deleted, and a cancelled one is deleted without a
// signal even though somebody listens.
void test_base_service::complete_request_settles_handle()
{
    fake_relay relay;
    sample_service service;
    QVERIFY(service.init(relay.base_url()));
    auto settle = [&](sample_handle* handle) {
        auto* reply = service.make_service_request("/token-info", {});
        // complete_request disposes of the reply. The guard turns null once that has happened,
        // which may take a turn of the event loop.
        QPointer<vel::network_request::Reply> guard(reply);
        QSignalSpy done(reply, &vel::network_request::Reply::finished);
        QVERIFY(done.wait(10000));
        service.complete_request(reply, handle);
        QTRY_VERIFY(guard.isNull());
    };

    auto* listened = new sample_handle(&service);
    // The spy counts as a receiver; that is what sets this handle apart from the unheard one
    // below.
    QSignalSpy finished(listened, &sample_handle::finished);
    QPointer<sample_handle> kept(listened);
    settle(listened);
    QCOMPARE(finished.size(), 1);
    // Lets a deletion that was queued by mistake take place before the check.
    QTest::qWait(50);
    QVERIFY(!kept.isNull()); // a finished handle stays with the service for its receiver
    QCOMPARE(kept->parent(), &service);

    QPointer<sample_handle> unheard(new sample_handle(&service));
    settle(unheard);
    QTRY_VERIFY(unheard.isNull());

    auto* cancelled = new sample_handle(&service);
    // With a listener connected, only the cancel can be the reason for the deletion.
    QSignalSpy never(cancelled, &sample_handle::finished);
    QPointer<sample_handle> gone(cancelled);
    cancelled->cancel();
    settle(cancelled);
    QTRY_VERIFY(gone.isNull());
    QCOMPARE(never.size(), 0);
}

// The counts of a paid reply go to three places. The handle's copy becomes valid, with no
// subscription named. The service's short form takes the numbers but keeps its flag, which is
// false here as nothing was fetched. The full form takes the numbers and keeps its flag,
// subscription and prices. Each of the service's two signals comes once.
void test_base_service::token_counts_of_paid_reply()
{
    sample_service service;
    service.current_full_token_info.valid = true;
    service.current_full_token_info.subscription = "pro";
    service.current_full_token_info.prices.insert("model-a", usage_price{credits, dynamic_pricing, 3, 1});
    QSignalSpy token(&service, &base_service::token_info_updated);
    QSignalSpy full(&service, &base_service::full_token_info_updated);
    auto* handle = new sample_handle(&service);

    service.apply_token_counts(handle, 40, 500);
    QCOMPARE(handle->token_counts, (token_info{true, QString(), 40, 500}));
    QCOMPARE(service.current_token_info, (token_info{false, QString(), 40, 500}));
    QCOMPARE(service.current_full_token_info.used, 40);
    QCOMPARE(service.current_full_token_info.limit, 500);
    QVERIFY(service.current_full_token_info.valid);
    QCOMPARE(service.current_full_token_info.prices.size(), 1);
    QCOMPARE(token.size(), 1);
    QCOMPARE(full.size(), 1);
}

// A dump is named after the handle's address in hexadecimal, an underscore, the given name and the
// extension. Without a folder nothing is written, and a name that contains a slash is refused.
void test_base_service::debug_dump_stays_in_its_folder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    sample_service service;
    auto* handle = new sample_handle(&service);
    const QString address = QString::number(quintptr(handle), 16);

    service.save_debug_data(handle, "abc", "main", "jpg"); // no folder set: nothing written
    QVERIFY(QDir(dir.path()).isEmpty());

    service.debug_data_dir = dir.path();
    service.save_debug_data(handle, "abc", "main", "jpg");
    QFile dump(dir.filePath(address + "_main.jpg"));
    QVERIFY(dump.open(QIODevice::ReadOnly));
    QCOMPARE(dump.readAll(), QByteArray("abc"));

    QDir(dir.path()).mkdir("sub");
    service.debug_data_dir = dir.filePath("sub");
    // Joined as text, this name would lead from "sub" up into the outer folder: the first ".."
    // cancels the piece ending in "_a", the second leaves "sub".
    service.save_debug_data(handle, "x", "a/../../escape", "bin");
    // This one would stay below the folder, yet it is refused too, as a dump may not land in a
    // subfolder.
    service.save_debug_data(handle, "x", "a/b", "bin");
    QVERIFY(QDir(dir.filePath("sub")).isEmpty());
    // The one file is the first dump, so nothing has escaped into the outer folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

// Each dump is one file directly in the folder, or nothing at all.
void test_base_service::debug_dump_names_from_outside_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    // The address and underscore come first, so an empty name still gives a usable file name, and
    // "." or ".." is just part of a longer one.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("dot") << "." << true;
    QTest::newRow("dot dot") << ".." << true;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("control characters") << "a\nb" << false;
    // 100 characters of three UTF-8 bytes each make 300 bytes, more than the 255 that common file
    // systems allow for a name.
    QTest::newRow("300 bytes of CJK") << QString(100, QChar(0x6F22)) << false;
    // The dot ends up behind the underscore, so the file is not a hidden one.
    QTest::newRow("leading dot") << ".hidden" << true;
}

void test_base_service::debug_dump_names_from_outside()
{
    QFETCH(QString, name);
    QFETCH(bool, written);
    QTemporaryDir root;
    // The folder lies one level inside the temporary one, so that a file written beside it would
    // be noticed.
    QVERIFY(QDir(root.path()).mkdir("dumps"));
    sample_service service;
    auto* handle = new sample_handle(&service);
    service.debug_data_dir = root.filePath("dumps");
    service.save_debug_data(handle, "x", name, "bin");
    // Hidden files are listed as well; otherwise a stray dot file would pass as nothing written.
    const QStringList inside = QDir(service.debug_data_dir).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(inside.size(), written ? 1 : 0);
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"dumps"});
}

// The credentials ride in the body, so a redirect to another origin must not carry that body along.
void test_base_service::credentials_never_follow_a_redirect_elsewhere_data()
{
    QTest::addColumn<int>("status");
    // After a 302 clients commonly go on with a GET and no body, while 307 and 308 ask for the
    // same method and body again. The latter two are therefore the harder cases.
    QTest::newRow("302") << 302;
    QTest::newRow("307") << 307;
    QTest::newRow("308") << 308;
}

void test_base_service::credentials_never_follow_a_redirect_elsewhere()
{
    QFETCH(int, status);
    // A second server has a port of its own and so is another origin. It answers every path, so a
    // followed redirect would succeed and be recorded.
    bl::test::fake_http_server elsewhere;
    elsewhere.route("*", "/*", fake_relay::ok({}));
    fake_relay relay;
    relay.on("echo", [&](const auto&, const auto&) {
        return scripted_reply::raw("", status).with_header("Location", elsewhere.url("/x").toEncoded());
    });
    sample_service service;
    QVERIFY(service.init(relay.base_url()));
    service.auth_token = "token-A";
    service.auth_id = "license-B";

    auto* reply = service.make_service_request("echo", {});
    QSignalSpy finished(reply, &vel::network_request::Reply::finished);
    QVERIFY(finished.wait(10000));
    delete reply;
    QCOMPARE(relay.requests_to("echo").size(), 1);
    // The loop also passes when no request arrived. Following the redirect is allowed; carrying
    // the credentials along is not.
    for (const auto& request : elsewhere.requests())
        QVERIFY2(!request.body.contains("token-A") && !request.body.contains("license-B"), request.body.constData());
}

BL_TEST_GUILESS_MAIN(test_base_service)
#include "test_base_service.moc"
