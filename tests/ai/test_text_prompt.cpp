/*
 * Sends prompts to a fake relay through send_prompt() and checks the handle that comes back: its
 * error code, its text, its token counts and the requests that reached the relay. A prompt that is
 * refused or fails still gets a handle, which finishes with an error; an unknown model id gets a
 * null one. The fixture's catalogue has to be loaded before a model is served or replies are
 * scripted, while the last test does without a fixture and calls no init.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "model_relay_fixture.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

using namespace vel::api_proxy;
using bl::test::fake_relay;
using bl::test::message_log;
using bl::test::model_relay_fixture;
using bl::test::scripted_reply;

// Lets a QList<scripted_reply> be stored in a QVariant, which is how test data columns pass from a
// _data function to QFETCH.
Q_DECLARE_METATYPE(bl::test::scripted_reply)

class test_text_prompt : public QObject {
    Q_OBJECT

private slots:
    void answer_is_first_text();
    void failures_data();
    void failures();
    void unknown_model_gives_no_handle();
    void uninitialised_service();
};

void test_text_prompt::answer_is_first_text()
{
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    fixture.models.serve_text_model("txt-writer", {"A fox at dawn.", "A second idea."});
    // Created right before the prompt, so the count of 1 checked below covers just the updates
    // that follow it.
    QSignalSpy tokens(&fixture.service, &base_service::token_info_updated);

    const QPointer<handle> request = fixture.service.send_prompt("txt-writer", "write a prompt");
    QVERIFY(fixture.finishes_later(request));
    QCOMPARE(request->error, no_error);
    // The model serves two texts; the result keeps the first and the second is dropped.
    QCOMPARE(request->result_text, std::optional<QString>("A fox at dawn."));
    QVERIFY(!request->result_image && !request->result_image_data);
    QVERIFY(request->token_counts.valid);
    // The same reply feeds both places: the handle's own counts and the service's current balance
    // show 10, announced by one signal.
    QCOMPARE(request->token_counts.used, 10);
    QCOMPARE(fixture.service.current_token_info.used, 10);
    QCOMPARE(tokens.size(), 1);

    const auto sent = fixture.relay.requests_to("proxy/txt-writer");
    QCOMPARE(sent.size(), 1);
    // The double slash is part of the expected path, so a change in how the service joins base URL
    // and endpoint shows up here.
    QCOMPARE(sent.first().path(), QString("/relay//proxy/txt-writer"));
    const QJsonObject body = fixture.bodies_to("txt-writer").first();
    // Comparing the whole object means an extra field fails the test as much as a missing one; the
    // order of the keys does not matter.
    QCOMPARE(body, QJsonObject({{"prompt", "write a prompt"}, {"myvel_token", "token-A"}, {"license_id", "license-B"}}));
}

void test_text_prompt::failures_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QList<scripted_reply>>("replies");
    QTest::addColumn<int>("code");
    // How many requests the relay has to see for the model: 0 where the prompt is refused before
    // anything is sent, 1 for a plain answer or failure, 3 where two busy replies come first.
    QTest::addColumn<int>("requests");

    const auto paid = [](const QJsonObject& data) {
        return fake_relay::ok({{"token_used", 1}, {"token_limit", 9}, {"data", data}});
    };
    QTest::newRow("image model") << "img-gen" << "p" << QList<scripted_reply>{} << -91 << 0;
    QTest::newRow("empty prompt") << "txt-writer" << "" << QList<scripted_reply>{} << -92 << 0;
    QTest::newRow("no texts") << "txt-writer" << "p" << QList{paid({{"texts", QJsonArray()}})} << 704 << 1;
    // A reply without the "texts" field ends in -99, whereas an empty "texts" list in the row
    // above ends in 704.
    QTest::newRow("images instead of texts") << "txt-writer" << "p" << QList{paid({{"images", QJsonArray{"aGk="}}})}
                                             << -99 << 1;
    QTest::newRow("relay error") << "txt-writer" << "p" << QList{fake_relay::service_error(705, "confused")} << 705
                                 << 1;
    // Code 700 makes the service send the prompt again instead of failing, so two busy replies and
    // the paid one make 3 requests and the handle ends with code 0.
    QTest::newRow("busy, then an answer") << "txt-writer" << "p"
                                          << QList{fake_relay::service_error(700, "busy", 1),
                                                   fake_relay::service_error(700, "busy", 1),
                                                   paid({{"texts", QJsonArray{"late"}}})}
                                          << 0 << 3;
    QTest::newRow("HTTP failure") << "txt-writer" << "p" << QList{scripted_reply::raw("down", 403, "text/plain")}
                                  << -86 << 1;
}

void test_text_prompt::failures()
{
    QFETCH(QString, model);
    QFETCH(QString, prompt);
    QFETCH(QList<scripted_reply>, replies);
    QFETCH(int, code);
    QFETCH(int, requests);
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    fixture.models.serve_text_model("txt-writer", {"unused"});
    // The row's replies are used ahead of the model's own "unused" text. An empty list goes with
    // rows that expect no request at all.
    fixture.relay.script("proxy/txt-writer", replies);

    const QPointer<handle> request = fixture.service.send_prompt(model, prompt);
    QVERIFY(fixture.finishes_later(request));
    QCOMPARE(int(request->error), code);
    QCOMPARE(request->success, code == 0);
    // Text is present exactly when the code is 0, so a failed prompt must not leave a result
    // behind.
    QCOMPARE(request->result_text.has_value(), code == 0);
    QCOMPARE(fixture.relay.count("proxy/txt-writer"), requests);
}

void test_text_prompt::unknown_model_gives_no_handle()
{
    message_log log;
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    // Without a handle there is no error code to read: a caller has to test for null, and the
    // reason is found in the log.
    QVERIFY(fixture.service.send_prompt("TXT-WRITER", "p").isNull());
    QVERIFY(log.contains("request_send_prompt called with unknown model_id='TXT-WRITER'."));
}

void test_text_prompt::uninitialised_service()
{
    api_proxy service;
    ai_model_info text_model;
    text_model.model_type = ai_model_type::text;
    // Entered by hand because this service has loaded no catalogue. Without the entry the call
    // would end as an unknown model with a null handle and never get to the check for
    // initialisation.
    service.model_infos.insert("txt-writer", text_model);
    const QPointer<handle> request = service.send_prompt("txt-writer", "p");
    QVERIFY(model_relay_fixture::finishes_later(request));
    QCOMPARE(request->error, not_initialized);
    QCOMPARE(request->error_text, QString("An internal error happened: api_proxy not inizialized"));
}

BL_TEST_GUILESS_MAIN(test_text_prompt)
#include "test_text_prompt.moc"
