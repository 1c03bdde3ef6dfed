/*
 * Checks the network limits shared by the model client and the visualizer client: redirects, plain
 * http, reply size and idle time. Every test runs three times, once per kind of request, with the
 * kind passed as a string that selects both the call to make and the relay endpoint to script. The
 * order is the same throughout: load the catalogue under normal conditions, then set the limit,
 * URL or scripted fault, then start the request and wait for its handle. A refusal must end in
 * error -86 with a text that gives the reason, and the request counts show what was really sent.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "model_relay_fixture.h"

#include "fake_relay_visualizer.h"
#include "ai/prompt_visualizer_service.h"

#include <QSignalSpy>
#include <QTest>

using namespace vel::api_proxy;
using bl::test::fake_http_server;
using bl::test::fake_relay;
using bl::test::fake_relay_models;
using bl::test::fake_relay_visualizer;
using bl::test::fault;
using bl::test::message_log;
using bl::test::scripted_reply;

Q_DECLARE_METATYPE(bl::test::scripted_reply)

namespace {

// Both relay clients against one fake relay: a model request and a visualizer
// request carry the account's credentials in their bodies, a thumbnail is a
// bare GET.
struct relay_clients : bl::test::model_relay_fixture {
    // The relay, the model service and its fake models come from the base fixture; the visualizer
    // half is added here. Both clients get the pair the relay was given, so a failure in a test
    // comes from the rule under test and not from a rejected login.
    relay_clients()
    {
        relay.set_credentials("token-A", "license-B");
        service.auth_token = "token-A";
        service.auth_id = "license-B";
        models.serve_text_model("txt-writer", {"A fox at dawn."});
        ideas.add_idea("idea-7", "a red fox in snow");
        visualizer.init(relay.base_url() + "/vis");
        visualizer.auth_token = "token-A";
        visualizer.auth_id = "license-B";
    }

    // Has to agree with start() below: a reply scripted for another endpoint would never be used.
    // "135" belongs to the small thumbnail requested there. Any other string counts as a thumbnail
    // in both functions.
    static QString endpoint_of(const QString& kind)
    {
        if (kind == "model")
            return "proxy/txt-writer";
        return kind == "visualizer" ? "vis/categories" : "vis/idea-7/thumb/135";
    }

    // The two services return different handle types; going through data() brings them to the
    // common base, so the tests can read success and error_text in one way.
    QPointer<base_handle> start(const QString& kind)
    {
        if (kind == "model")
            return service.send_prompt("txt-writer", "write a prompt").data();
        if (kind == "visualizer")
            return visualizer.get_categories().data();
        return visualizer.get_thumbnail("idea-7", prompt_visualizer::small).data();
    }

    // Waits for the handle's finished (either kind of handle).
    static bool finishes(const QPointer<base_handle>& request)
    {
        if (!request)
            return false;
        // Each handle class has its own finished signal with its own argument type, so the base
        // pointer is not enough to name it. SIGNAL matches by text, which is why the argument
        // types are written with their full namespace.
        const bool model = qobject_cast<handle*>(request.data());
        QSignalSpy finished(request.data(), model ? SIGNAL(finished(vel::api_proxy::handle*))
                                                  : SIGNAL(finished(vel::api_proxy::prompt_visualizer_handle*)));
        return finished.wait(15000);
    }

    // Base classes are built before members, so the relay already exists when ideas binds to it.
    fake_relay_visualizer ideas{relay};
    prompt_visualizer_service visualizer;
};

// Shared by the four _data slots below, so a new kind of request added here is run against all the
// rules.
void kinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("model request") << "model";
    QTest::newRow("visualizer request") << "visualizer";
    QTest::newRow("thumbnail") << "thumbnail";
}

} // namespace

// The network layer's rules through the relay clients, each failure telling
// why in the handle's text (what the user's box shows).
class test_relay_network_rules : public QObject {
    Q_OBJECT

private slots:
    void credentials_stay_with_their_origin_data() { kinds(); }
    void credentials_stay_with_their_origin();
    void plain_http_elsewhere_sends_nothing_data() { kinds(); }
    void plain_http_elsewhere_sends_nothing();
    void oversized_reply_fails_data() { kinds(); }
    void oversized_reply_fails();
    void stalled_reply_ends_data() { kinds(); }
    void stalled_reply_ends();
};

void test_relay_network_rules::credentials_stay_with_their_origin()
{
    QFETCH(QString, kind);
    relay_clients fixture;
    QVERIFY(fixture.load_catalogue());
    // Another loopback address makes this a different host, and so a different origin, without
    // leaving the machine. Its catch-all route would answer with a valid picture, so a redirect
    // that is followed succeeds visibly.
    fake_http_server elsewhere(QHostAddress("127.0.0.2"));
    elsewhere.route("*", "/*", scripted_reply::raw(fake_relay_models::png_of(fake_relay_models::drawn_image()), 200,
                                                   "image/png"));
    // Status 307 keeps the method and the body. Following it would post the credentials again to
    // the new host, which a 302 turned into a GET would not show.
    fixture.relay.script(fixture.endpoint_of(kind),
                         {scripted_reply::raw({}, 307).with_header("Location", elsewhere.url("/landing").toEncoded())});
    const QPointer<base_handle> request = fixture.start(kind);
    QVERIFY(fixture.finishes(request));
    if (kind == "thumbnail") {
        // No credentials: the picture may come from elsewhere.
        QVERIFY2(request->success, qPrintable(request->error_text));
        QCOMPARE(elsewhere.request_count(), 1);
        return;
    }
    QCOMPARE(int(request->error), -86);
    QVERIFY2(request->error_text.startsWith("Network error: Refused to follow a redirect from http://127.0.0.1:"),
             qPrintable(request->error_text));
    // The text is shown to the user, so it must not carry the token.
    QVERIFY(!request->error_text.contains("token-A"));
    QCOMPARE(elsewhere.request_count(), 0);
}

void test_relay_network_rules::plain_http_elsewhere_sends_nothing()
{
    QFETCH(QString, kind);
    relay_clients fixture;
    QVERIFY(fixture.load_catalogue());
    message_log log;
    // Loading the catalogue has already made requests to this server; the records are cleared so
    // that the final count of 0 covers the tested request alone.
    fixture.relay.server().clear_records();
    // Set after the catalogue was loaded, because that needs the fake relay. Plain http to the
    // loopback address works in the other tests, so it is the foreign host that gets refused, and
    // for the thumbnail too, although it carries no credentials.
    fixture.service.set_service_url("http://relay.example/relay");
    fixture.visualizer.set_service_url("http://relay.example/relay/vis");
    const QPointer<base_handle> request = fixture.start(kind);
    QVERIFY(fixture.finishes(request));
    QCOMPARE(int(request->error), -86);
    QVERIFY2(request->error_text.startsWith("Network error: Refused to send a request over plain http to "
                                            "\"relay.example\""),
             qPrintable(request->error_text));
    QVERIFY(log.contains("Refused to send a request over plain http to \"relay.example\""));
    QCOMPARE(fixture.relay.server().request_count(), 0);
}

void test_relay_network_rules::oversized_reply_fails()
{
    QFETCH(QString, kind);
    relay_clients fixture;
    QVERIFY(fixture.load_catalogue());
    // Each kind of request is governed by its own limit, so all three are lowered; the model
    // request falls under the image reply limit even though this model returns text.
    fixture.service.max_image_reply_bytes = 1000;
    fixture.visualizer.max_json_reply_bytes = 1000;
    fixture.visualizer.max_thumbnail_bytes = 1000;
    // 5002 bytes in total. JSON allows leading spaces, so for the two JSON requests the size is
    // what fails and not the parsing.
    fixture.relay.script(fixture.endpoint_of(kind), {scripted_reply::raw(QByteArray(5000, ' ') + "{}")});
    const QPointer<base_handle> request = fixture.start(kind);
    QVERIFY(fixture.finishes(request));
    QCOMPARE(int(request->error), -86);
    QVERIFY2(request->error_text.endsWith("is larger than 1000 bytes and was refused"), qPrintable(request->error_text));
    // A reply that is too large would be just as large again, so a second attempt must not happen.
    QCOMPARE(fixture.relay.count(fixture.endpoint_of(kind)), 1);
}

void test_relay_network_rules::stalled_reply_ends()
{
    QFETCH(QString, kind);
    relay_clients fixture;
    QVERIFY(fixture.load_catalogue());
    // Lowered after the catalogue is loaded, so that step keeps its normal timeout. 300 ms is far
    // below the 15 seconds finishes() waits, so the client gives up well before the test does.
    fixture.service.reply_idle_timeout_ms = 300;
    fixture.visualizer.reply_idle_timeout_ms = 300;
    fixture.relay.script(fixture.endpoint_of(kind), {scripted_reply::failing(fault::stall)});
    const QPointer<base_handle> request = fixture.start(kind);
    QVERIFY(fixture.finishes(request));
    QCOMPARE(int(request->error), -86);
    QVERIFY2(request->error_text.endsWith("timed out: nothing arrived or left for 300 ms"),
             qPrintable(request->error_text));
    // Final, not retried like a dropped connection.
    QCOMPARE(fixture.relay.count(fixture.endpoint_of(kind)), 1);
}

BL_TEST_GUILESS_MAIN(test_relay_network_rules)
#include "test_relay_network_rules.moc"
