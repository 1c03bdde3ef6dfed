/*
 * Runs prompt_visualizer_service against a fake relay on the local machine and checks both ends:
 * what the relay received and what the returned handle holds. A test builds a visualizer_fixture,
 * optionally changes the fake's data or scripts its replies, starts one operation, and waits for
 * the handle's finished signal before it reads any result. Requests go out from the event loop
 * rather than inside the call, which leaves time to connect signals or cancel first. Handles are
 * held through QPointer, since the service may delete them.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "model_relay_fixture.h"

#include "fake_relay.h"
#include "fake_relay_models.h"
#include "fake_relay_visualizer.h"
#include "ai/prompt_visualizer_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace vel::api_proxy;
using bl::test::fake_relay;
using bl::test::fake_relay_models;
using bl::test::fake_relay_visualizer;
using bl::test::message_log;
using bl::test::scripted_reply;

class test_prompt_visualizer : public QObject {
    Q_OBJECT

private slots:
    void request_shapes_data();
    void request_shapes();
    void categories_skip_malformed_group();
    void empty_similarity_is_success();
    void full_size_updates_tokens_before_finished();
    void thumbnail_is_decoded();
    void failures_data();
    void failures();
    void uninitialised_gives_no_handle();
    void cancelled_before_start_sends_nothing();
    void handle_without_receiver_is_deleted();
};

namespace {

using handle_ptr = QPointer<prompt_visualizer_handle>;

// Member order matters: ideas is built on relay, so relay has to be declared first and is
// destroyed after it. The relay and the service get the same credentials, and init has to run
// before a request, or the service returns a null handle.
struct visualizer_fixture {
    visualizer_fixture()
    {
        relay.set_credentials("token-A", "license-B");
        ideas.add_idea("idea-7", "a red fox in snow");
        service.init(relay.base_url() + "/vis");
        service.auth_token = "token-A";
        service.auth_id = "license-B";
    }

    fake_relay relay{"/relay"};
    fake_relay_visualizer ideas{relay};
    prompt_visualizer_service service;

    // The spy is attached after the request was started, so a finished emitted inside the starting
    // call would be missed and the wait would run out after 15 seconds. A true result therefore
    // also proves that the signal came later, and exactly once by the time the wait ended.
    static bool finishes_later(const handle_ptr& request)
    {
        if (!request)
            return false;
        QSignalSpy finished(request.data(), &prompt_visualizer_handle::finished);
        return finished.isEmpty() && finished.wait(15000) && finished.size() == 1;
    }
};

// Kept as plain ints in the data tables, which spares a metatype declaration; the tests cast them
// back before calling start.
enum operation { categories_op, similar_id_op, similar_image_op, thumbnail_op, full_op, prompt_op };

// Gives the table-driven tests one entry point. The arguments are the ones request_shapes expects
// to find in the body; 0.75, 0.5 and 0.25 are exact in binary, so they pass from float to a JSON
// double unchanged.
handle_ptr start(prompt_visualizer_service& service, operation op)
{
    switch (op) {
    case categories_op: return service.get_categories();
    case similar_id_op: return service.get_similarity("idea-7", 0.75f, 0.5f);
    case similar_image_op: return service.get_similarity(bl::test::to_relay_image(fake_relay_models::drawn_image()), 0.25f, 0.0f);
    case thumbnail_op: return service.get_thumbnail("idea-7", prompt_visualizer::small);
    case full_op: return service.get_full_size("idea-7");
    case prompt_op: return service.get_prompt("idea-7");
    }
    return nullptr;
}

} // namespace

void test_prompt_visualizer::request_shapes_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");

    // Targets are compared byte for byte. Four rows have a double slash after "vis" and the last
    // two a single one, so a change in how the service joins its URL shows up here.
    QTest::newRow("categories") << int(categories_op) << QByteArray("POST") << QByteArray("/relay/vis//categories");
    QTest::newRow("similar to an idea") << int(similar_id_op) << QByteArray("POST")
                                        << QByteArray("/relay/vis//visualizer/id");
    QTest::newRow("similar to an image") << int(similar_image_op) << QByteArray("POST")
                                         << QByteArray("/relay/vis//visualizer/image");
    QTest::newRow("thumbnail") << int(thumbnail_op) << QByteArray("GET") << QByteArray("/relay/vis//idea-7/thumb/135");
    QTest::newRow("full size") << int(full_op) << QByteArray("POST") << QByteArray("/relay/vis/idea-7/full");
    QTest::newRow("prompt") << int(prompt_op) << QByteArray("POST") << QByteArray("/relay/vis/idea-7/prompt");
}

void test_prompt_visualizer::request_shapes()
{
    QFETCH(int, op);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    visualizer_fixture fixture;
    const handle_ptr request = start(fixture.service, operation(op));
    QVERIFY(fixture.finishes_later(request));
    QVERIFY2(request->success, qPrintable(request->error_text));

    // Exactly one request also means that no retry or extra call hides behind the success.
    QCOMPARE(fixture.relay.server().request_count(), 1);
    const auto sent = fixture.relay.server().requests().first();
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.target, target);
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    // The thumbnail is a bare GET, so the credential checks below cannot apply to it and the row
    // ends here. Instead it must carry neither a body nor an Authorization header.
    if (op == thumbnail_op) {
        QVERIFY(sent.body.isEmpty());
        QVERIFY(!sent.has_header("Authorization"));
        QCOMPARE(relay_image_size(*request->image), QSize(135, 90));
        return;
    }
    QCOMPARE(body.value("myvel_token").toString(), QString("token-A"));
    QCOMPARE(body.value("license_id").toString(), QString("license-B"));
    if (op == similar_id_op) {
        QCOMPARE(body.value("id").toString(), QString("idea-7"));
        QCOMPARE(body.value("alpha").toDouble(), 0.75);
        QCOMPARE(body.value("randomness").toDouble(), 0.5);
        QCOMPARE(*request->ids, QList<QString>({"idea-2", "idea-3"}));
    }
    if (op == similar_image_op) {
        // The format is named so that bytes in another format fail to load. JPEG is lossy, so the
        // size is compared and not the pixels.
        const QByteArray jpeg = QByteArray::fromBase64(body.value("image_b64").toString().toLatin1());
        QCOMPARE(QImage::fromData(jpeg, "JPEG").size(), QSize(96, 64));
        QCOMPARE(body.value("alpha").toDouble(), 0.25);
    }
    if (op == prompt_op)
        QCOMPARE(*request->prompt, QString("a red fox in snow"));
}

// One bad group must cost nothing but itself: the request still succeeds, the good pairs keep
// their order, and the log tells of the skipped entry.
void test_prompt_visualizer::categories_skip_malformed_group()
{
    message_log log;
    visualizer_fixture fixture;
    // This group has three entries, the middle one an empty array. It has to be inserted before
    // the request starts, because the fake answers from this list.
    fixture.ideas.category_groups.insert(1, QJsonArray{"Broken", QJsonArray(), "extra"});
    const handle_ptr request = fixture.service.get_categories();
    QVERIFY(fixture.finishes_later(request));
    QVERIFY(request->success);
    const QList<QPair<QString, QString>> expected{{"Cats", "cat-1"}, {"Dogs", "dog-1"}, {"Beaches", "beach-1"}};
    QCOMPARE(*request->categories, expected);
    QVERIFY(log.contains("Invalid category entry"));
}

void test_prompt_visualizer::empty_similarity_is_success()
{
    visualizer_fixture fixture;
    fixture.ideas.similar_ids.clear();
    const handle_ptr request = fixture.service.get_similarity("idea-7", 1.0f, 0.0f);
    QVERIFY(fixture.finishes_later(request));
    QVERIFY(request->success);
    // An empty list and an unset optional are different results: "nothing similar" must arrive as
    // a list that is present but empty.
    QVERIFY(request->ids.has_value());
    QVERIFY(request->ids->isEmpty());
}

// A slot on finished may read the service's token counts, so they have to be updated before that
// signal. The three lambdas write to one list, which makes the order of the signals comparable.
void test_prompt_visualizer::full_size_updates_tokens_before_finished()
{
    visualizer_fixture fixture;
    QStringList order;
    connect(&fixture.service, &base_service::token_info_updated, this, [&] { order << "token_info"; });
    connect(&fixture.service, &base_service::full_token_info_updated, this, [&] { order << "full_token_info"; });
    const handle_ptr request = fixture.service.get_full_size("idea-7");
    // Connecting after the call is early enough, because finished is emitted from the event loop,
    // which does not run until finishes_later waits.
    connect(request.data(), &prompt_visualizer_handle::finished, this, [&] { order << "finished"; });
    QVERIFY(fixture.finishes_later(request));
    QCOMPARE(order, QStringList({"token_info", "full_token_info", "finished"}));
    QCOMPARE(fixture.service.current_token_info.used, 5);
    QCOMPARE(request->token_counts.used, 5);
    // The full-size picture is handed over as the PNG bytes the relay sent, and the decoded image
    // stays unset. The bytes are still checked: the last row of failures_data expects an error
    // when they are no image.
    QCOMPARE(request->image_data, fake_relay_models::png_of(fake_relay_models::drawn_image(QSize(300, 200))));
    QVERIFY(!request->image);
}

void test_prompt_visualizer::thumbnail_is_decoded()
{
    visualizer_fixture fixture;
    const handle_ptr request = fixture.service.get_thumbnail("idea-7", prompt_visualizer::large);
    QVERIFY(fixture.finishes_later(request));
    QVERIFY(request->image);
    QCOMPARE(relay_image_size(*request->image), QSize(540, 360));
    // 270, 180 is the middle of the 540 x 360 picture, so this checks decoded content as well as
    // size.
    QCOMPARE(bl::test::pixel_at(*request->image, 270, 180), unsigned(fake_relay_models::centre_colour));
}

// Each row scripts the replies for one endpoint and gives the error code and exact text the handle
// must end with. Code 0 with an empty text marks a row that recovers.
void test_prompt_visualizer::failures_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QList<scripted_reply>>("replies");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    const QString schema = "An internal error happened: Failed to Validate JSON schema. See application log for details.";
    QTest::newRow("prompt without token_used")
        << int(prompt_op) << "vis/idea-7/prompt"
        << QList{fake_relay::ok({{"token_limit", 9}, {"prompt", "x"}})} << -99 << schema;
    QTest::newRow("similarity id not a text")
        << int(similar_id_op) << "vis/visualizer/id" << QList{fake_relay::ok({{"ids", QJsonArray{1}}})} << -99
        << schema;
    // The relay's own code and message reach the handle unchanged, unlike the failures found on
    // the client side, which have negative codes.
    QTest::newRow("relay error") << int(categories_op) << "vis/categories"
                                 << QList{fake_relay::service_error(1234, "Ideas are resting")} << 1234
                                 << "Ideas are resting";
    // One busy reply is scripted. When the script is used up the fake gives its normal answer, so
    // the retry succeeds.
    QTest::newRow("busy, then categories")
        << int(categories_op) << "vis/categories" << QList{fake_relay::service_error(700, "busy", 1)} << 0
        << QString();
    QTest::newRow("thumbnail not an image")
        << int(thumbnail_op) << "vis/idea-7/thumb/135" << QList{scripted_reply::raw("<html>", 200, "text/html")}
        << -89 << "thumbnail: An internal error happened: Image couldn't be decoded";
    // An HTTP failure is reported before any decoding, hence -86 and not -89, and the body "gone"
    // does not appear in the text.
    QTest::newRow("thumbnail missing") << int(thumbnail_op) << "vis/idea-7/thumb/135"
                                       << QList{scripted_reply::raw("gone", 404, "text/plain")} << -86
                                       << "Network error";
    // The token counts are present, so the reply passes the schema check and fails at the picture.
    QTest::newRow("full size not an image")
        << int(full_op) << "vis/idea-7/full"
        << QList{fake_relay::ok({{"token_used", 1}, {"token_limit", 9}, {"image_b64", "aGVsbG8="}})} << -89
        << "full_size: An internal error happened: Image couldn't be decoded";
}

void test_prompt_visualizer::failures()
{
    QFETCH(int, op);
    QFETCH(QString, endpoint);
    QFETCH(QList<scripted_reply>, replies);
    QFETCH(int, code);
    QFETCH(QString, text);
    visualizer_fixture fixture;
    fixture.relay.script(endpoint, replies);
    const handle_ptr request = start(fixture.service, operation(op));
    QVERIFY(fixture.finishes_later(request));
    QCOMPARE(int(request->error), code);
    QCOMPARE(request->error_text, text);
    // Shows which errors are retried. The busy row expects 1 + 1 = 2 requests, the scripted one
    // and the successful repeat; a failing row expects its single scripted reply and no second
    // attempt.
    QCOMPARE(fixture.relay.count(endpoint), replies.size() + (code == 0 ? 1 : 0));
}

// Without init no handle is made at all, so callers have to test for null. The log line names the
// method that was called too early.
void test_prompt_visualizer::uninitialised_gives_no_handle()
{
    message_log log;
    prompt_visualizer_service service;
    QVERIFY(service.get_prompt("idea-7").isNull());
    QVERIFY(service.get_thumbnail("idea-7", prompt_visualizer::medium).isNull());
    QVERIFY(log.contains("get_prompt called before init."));
    QVERIFY(log.contains("get_thumbnail called before init."));
}

void test_prompt_visualizer::cancelled_before_start_sends_nothing()
{
    visualizer_fixture fixture;
    const handle_ptr request = fixture.service.get_full_size("idea-7");
    // Runs before control returns to the event loop, so the request has not been sent yet.
    request->cancel();
    // Keeps the event loop running for 200 ms, so that a request which was queued in spite of the
    // cancel would reach the relay and be counted.
    QTest::qWait(200);
    QCOMPARE(fixture.relay.server().request_count(), 0);
    QVERIFY(!request.isNull());
}

// Nothing connects to finished here, so the service has to dispose of the handle itself. In the
// other tests the spy in finishes_later is a receiver, and they go on reading the handle after the
// signal.
void test_prompt_visualizer::handle_without_receiver_is_deleted()
{
    visualizer_fixture fixture;
    const handle_ptr request = fixture.service.get_prompt("idea-7");
    QTRY_COMPARE(fixture.relay.count("vis/idea-7/prompt"), 1);
    // QPointer turns null when its object is destroyed. Deletion may take another turn of the
    // event loop, so this polls instead of checking once.
    QTRY_VERIFY(request.isNull());
    QCOMPARE(fixture.service.current_token_info.used, 5);
}

BL_TEST_GUILESS_MAIN(test_prompt_visualizer)
#include "test_prompt_visualizer.moc"
