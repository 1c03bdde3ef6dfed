/*
 * Runs image generation and editing through the client against the fake relay, from the call to
 * the decoded picture. A test loads the catalogue, may adjust the model's description or script a
 * reply, makes the request and waits for its handle to finish. It then checks the handle's error
 * and result, and the body that reached the relay. The checks on ratio, reference count and image
 * size come before sending, so a refused request leaves no body there. The later tests cover
 * retries, cancelling, teardown while a picture decodes, and models missing from the catalogue.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "model_relay_fixture.h"

#include "vel/image/image_thread_registry.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace vel::api_proxy;
using bl::test::fake_relay;
using bl::test::fake_relay_models;
using bl::test::message_log;
using bl::test::model_relay_fixture;
using bl::test::scripted_reply;

// Needed so that the test tables can hold these types as columns and QFETCH can read them back.
Q_DECLARE_METATYPE(bl::test::scripted_reply)
Q_DECLARE_METATYPE(vel::api_proxy::aspect_ratio)

class test_image_requests : public QObject {
    Q_OBJECT

private slots:
    void generation_with_references_end_to_end();
    void ratio_and_reference_count_data();
    void ratio_and_reference_count();
    void image_limits_data();
    void image_limits();
    void first_failing_reference_stops();
    void edit_by_path_sends_file_bytes();
    void unreadable_source_file();
    void reply_failures_data();
    void reply_failures();
    void relay_retry_delay_is_honoured();
    void cancelled_handle_updates_tokens_only();
    void answer_decoding_meets_cancel_or_teardown_data();
    void answer_decoding_meets_cancel_or_teardown();
    void unknown_model_gives_no_handle();
    void model_leaving_catalogue_before_start();
};

namespace {

// The default of 80 x 60 lies above the model's minimum of 64 x 48, so it passes the size check
// unless a test changes the limits.
relay_image picture(int w = 80, int h = 60)
{
    return bl::test::to_relay_image(fake_relay_models::drawn_image(QSize(w, h)));
}

QList<relay_image> pictures(int n)
{
    return QList<relay_image>(n, picture());
}

// Builds the data of a paid answer. Leaving out the token fields makes it break the reply schema,
// which one row of the failure table uses.
QJsonObject paid(const QJsonObject& data, bool with_tokens = true)
{
    QJsonObject fields{{"data", data}};
    if (with_tokens) {
        fields.insert("token_used", 3);
        fields.insert("token_limit", 9);
    }
    return fields;
}

} // namespace

// Follows one successful generation all the way: the ratio and references go out in the body, and
// the picture, its raw bytes and the token counts come back on the handle.
void test_image_requests::generation_with_references_end_to_end()
{
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    fixture.models.serve_image_model("img-gen");
    // Created after the catalogue has loaded, so that it counts only what the generation causes.
    QSignalSpy full_tokens(&fixture.service, &base_service::full_token_info_updated);

    const QPointer<handle> request =
        fixture.service.generate_image("img-gen", "two foxes", aspect_ratio{16, 9}, {picture(), picture(120, 90)});
    QVERIFY(fixture.finishes_later(request));
    QCOMPARE(request->error, no_error);
    QVERIFY(request->success);

    QVERIFY(request->result_image);
    const relay_image& image = *request->result_image;
    // The size of the relay's default picture. The points below are its centre, at half of 96 and
    // half of 64, and one near the left and one near the right edge, so a mirrored or shifted
    // picture would be noticed.
    QCOMPARE(relay_image_size(image), QSize(96, 64));
    QCOMPARE(bl::test::pixel_at(image, 48, 32), unsigned(fake_relay_models::centre_colour));
    QCOMPARE(bl::test::pixel_at(image, 2, 2), unsigned(fake_relay_models::left_colour));
    QCOMPARE(bl::test::pixel_at(image, 93, 60), unsigned(fake_relay_models::right_colour));
    // The handle keeps the bytes exactly as the relay sent them, next to the decoded picture.
    QCOMPARE(request->result_image_data, fake_relay_models::png_of(fake_relay_models::drawn_image()));
    QCOMPARE(request->token_counts.used, 10);
    // One paid answer causes one update, not one for each place that stores the counts.
    QCOMPARE(full_tokens.size(), 1);
    QCOMPARE(fixture.service.current_full_token_info.used, 10);

    const QJsonObject body = fixture.bodies_to("img-gen").value(0);
    QCOMPARE(body.value("prompt").toString(), QString("two foxes"));
    QCOMPARE(body.value("aspect_ratio").toObject(), QJsonObject({{"w", 16}, {"h", 9}}));
    // This field is present in edits only, as the table test below also checks.
    QVERIFY(!body.contains("base_image"));
    const QJsonArray references = body.value("reference_images").toArray();
    QCOMPARE(references.size(), 2);
    // References travel as JPEG in Base64. The two have different sizes, so finding 120 x 90 in
    // second place shows that the order is kept.
    const QImage second = QImage::fromData(QByteArray::fromBase64(references.at(1).toString().toLatin1()), "JPEG");
    QCOMPARE(second.size(), QSize(120, 90));
}

// The model's limit is 2 references. An edit may use exactly that many, while a generation, which
// sends no base image, may use one more: 3 pass and 4 fail. The error text names the limit of 2 in
// both cases.
void test_image_requests::ratio_and_reference_count_data()
{
    QTest::addColumn<bool>("edit");
    QTest::addColumn<aspect_ratio>("ratio");
    QTest::addColumn<int>("references");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    const QString ratio_text = "An internal error happened: An aspect ratio of 3:2 is not supported by the select model.";
    // 3:2 is refused while the equal proportion 6:4 passes in the next row. The ratio is therefore
    // matched by its two numbers and not by its value.
    QTest::newRow("ratio not in table") << false << aspect_ratio{3, 2} << 0 << -97 << ratio_text;
    QTest::newRow("generation, limit + 1 references") << false << aspect_ratio{6, 4} << 3 << 0 << QString();
    QTest::newRow("generation, limit + 2 references")
        << false << aspect_ratio{6, 4} << 4 << -93
        << "An internal error happened: The selected model supports at most 2 reference images, you supplied 4.";
    // The ratio column is left empty for edits, as edit_image takes no ratio.
    QTest::newRow("edit, limit references") << true << aspect_ratio{} << 2 << 0 << QString();
    QTest::newRow("edit, limit + 1 references")
        << true << aspect_ratio{} << 3 << -93
        << "An internal error happened: The selected model supports at most 2 reference images, you supplied 3.";
}

void test_image_requests::ratio_and_reference_count()
{
    QFETCH(bool, edit);
    QFETCH(aspect_ratio, ratio);
    QFETCH(int, references);
    QFETCH(int, code);
    QFETCH(QString, text);
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    fixture.models.serve_image_model("img-gen");

    auto& service = fixture.service;
    const QPointer<handle> request = edit ? service.edit_image("img-gen", "p", picture(), pictures(references))
                                          : service.generate_image("img-gen", "p", ratio, pictures(references));
    QVERIFY(fixture.finishes_later(request));
    QCOMPARE(int(request->error), code);
    QCOMPARE(request->error_text, text);
    const auto bodies = fixture.bodies_to("img-gen");
    // A refused request must not reach the relay at all, where it could cost tokens.
    QCOMPARE(bodies.size(), code == 0 ? 1 : 0);
    if (code == 0) {
        QCOMPARE(bodies.first().value("reference_images").toArray().size(), references);
        QCOMPARE(bodies.first().contains("base_image"), edit);
    }
}

void test_image_requests::image_limits_data()
{
    QTest::addColumn<int>("edge_limit");
    QTest::addColumn<int>("pixel_limit");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    // The model's minimum is 64 x 48.
    QTest::newRow("exactly the minimum") << 300 << 60000 << QSize(64, 48) << 0 << QString();
    // 300 x 200 is exactly 60000 pixels with its longer edge exactly 300, so both limits include
    // their own value.
    QTest::newRow("exactly the edge and pixel count") << 300 << 60000 << QSize(300, 200) << 0 << QString();
    // The height is ample and the width one short of 64, so each side is checked by itself.
    QTest::newRow("narrower than the minimum") << 300 << 60000 << QSize(63, 300) << -96
        << "Main Image: An internal error happened: Image is too small, size is 63x300 but must be at least 64x48.";
    // 301 x 60 is 18060 pixels, well below 60000, so only the edge can be the reason.
    QTest::newRow("edge above the limit") << 300 << 60000 << QSize(301, 60) << -95
        << "Main Image: An internal error happened: Image is too big, size is 301x60 but must be at most 300x300.";
    // 2048 x 2048 is 4194304 pixels, shown as 4.19 megapixels. The edge limit of 4096 is wide
    // enough to leave the pixel count as the only reason.
    QTest::newRow("pixels above the limit") << 4096 << 4000000 << QSize(2048, 2048) << -94
        << "Main Image: An internal error happened: Image is too big, it has 4.19 megapixels but must have at most 4.00.";
}

void test_image_requests::image_limits()
{
    QFETCH(int, edge_limit);
    QFETCH(int, pixel_limit);
    QFETCH(QSize, size);
    QFETCH(int, code);
    QFETCH(QString, text);
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    fixture.models.serve_image_model("img-gen");
    // Changes the entry in the client's own catalogue. This has to happen before the request,
    // whose checks read the limits from there.
    ai_model_info& model = fixture.service.model_infos["img-gen"];
    model.edge_length_limit = edge_limit;
    model.pixel_count_limit = pixel_limit;

    const QPointer<handle> request = fixture.service.edit_image("img-gen", "p", picture(size.width(), size.height()), {});
    QVERIFY(fixture.finishes_later(request));
    QCOMPARE(int(request->error), code);
    QCOMPARE(request->error_text, text);
}

void test_image_requests::first_failing_reference_stops()
{
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    fixture.models.serve_image_model("img-gen");

    // The second is too small and the third too big: only the second is reported.
    const QPointer<handle> request = fixture.service.generate_image(
        "img-gen", "p", aspect_ratio{1, 1}, {picture(), picture(10, 10), picture(3000, 10)});
    QVERIFY(fixture.finishes_later(request));
    QCOMPARE(request->error, image_too_small);
    // The position in the message counts from 1 and belongs to the first picture that fails, which
    // is the 10 x 10 one.
    QVERIFY(request->error_text.startsWith("Reference Image 2: "));
    // The good first reference does not go out on its own: the checks are done before anything is
    // sent.
    QCOMPARE(fixture.relay.count("proxy/img-gen"), 0);
}

// An edit that names a file sends the file's own bytes, unlike references, which are encoded as
// JPEG. The picture is still decoded for the size check.
void test_image_requests::edit_by_path_sends_file_bytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("source.png");
    const QByteArray png = fake_relay_models::png_of(fake_relay_models::drawn_image(QSize(200, 100)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(png);
    // Closing writes out what is buffered, so the client finds the complete file.
    file.close();

    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    fixture.models.serve_image_model("img-gen");
    const QPointer<handle> request = fixture.service.edit_image("img-gen", "p", path, pictures(1));
    QVERIFY(fixture.finishes_later(request));
    QCOMPARE(request->error, no_error);
    const QJsonObject body = fixture.bodies_to("img-gen").value(0);
    QCOMPARE(QByteArray::fromBase64(body.value("base_image").toString().toLatin1()), png);
    // An edit takes its shape from the base image, so no ratio is sent.
    QVERIFY(!body.contains("aspect_ratio"));

    // The size check uses the decoded file.
    fixture.service.model_infos["img-gen"].edge_length_limit = 150;
    // The picture is 200 x 100, so its longer edge now exceeds the limit of 150. This could not be
    // known from the bytes without decoding them.
    const QPointer<handle> too_big = fixture.service.edit_image("img-gen", "p", path, {});
    QVERIFY(fixture.finishes_later(too_big));
    QCOMPARE(too_big->error, image_edge_too_big);
}

void test_image_requests::unreadable_source_file()
{
    // Has to exist before the request, as it is to catch the message written while the file is
    // opened.
    message_log log;
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    // With no minimum size, an unreadable file passes the check and fails at reading.
    fixture.service.model_infos["img-gen"].input_width_min = 0;
    fixture.service.model_infos["img-gen"].input_height_min = 0;
    QTemporaryDir dir;
    // The folder exists and is empty, so only the file itself is missing.
    const QPointer<handle> request = fixture.service.edit_image("img-gen", "p", dir.filePath("missing.png"), {});
    QVERIFY(fixture.finishes_later(request));
    QCOMPARE(request->error, image_file_error);
    // The text has no "internal error" prefix, as file errors are not wrapped, and no "Main Image"
    // in front, as it does not come from the size check.
    QCOMPARE(request->error_text, QString("Error reading/writing image file"));
    QVERIFY(log.contains("Failed to open "));
}

// Answers that arrive but cannot be used. A wrong shape gives -99, a picture that cannot be
// decoded gives -89 with "Output Image" in front, and an error reported by the relay keeps its own
// code.
void test_image_requests::reply_failures_data()
{
    QTest::addColumn<scripted_reply>("reply");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("no image") << fake_relay::ok(paid({{"images", QJsonArray()}})) << 704
        << describe_api_error(relay_no_image, QString(), true);
    // The images field is well formed here; the missing token fields alone are enough to break the
    // schema.
    QTest::newRow("no token_used") << fake_relay::ok(paid({{"images", QJsonArray{"aGk="}}}, false)) << -99
        << "An internal error happened: Failed to Validate JSON schema. See application log for details.";
    QTest::newRow("image not a text") << fake_relay::ok(paid({{"images", QJsonArray{7}}})) << -99
        << "An internal error happened: Failed to Validate JSON schema. See application log for details.";
    // The exclamation mark is not a Base64 character. Qt's decoder skips such characters by
    // default, which leaves no bytes to decode.
    QTest::newRow("Base64 of nothing") << fake_relay::ok(paid({{"images", QJsonArray{"!!!!"}}})) << -89
        << "Output Image: An internal error happened: Image couldn't be decoded";
    QTest::newRow("bytes not an image") << fake_relay::ok(paid({{"images", QJsonArray{"aGVsbG8="}}})) << -89
        << "Output Image: An internal error happened: Image couldn't be decoded";
    // The relay's own word "flagged" is dropped in favour of the listed text, whereas the next row
    // has no listed text and shows the relay's words.
    QTest::newRow("listed relay error") << fake_relay::service_error(706, "flagged") << 706
        << describe_api_error(relay_sensitive_content, QString(), true);
    QTest::newRow("unlisted relay error") << fake_relay::service_error(999, "Vendor says no") << 999
        << "Vendor says no";
    QTest::newRow("broken body") << scripted_reply::failing(bl::test::fault::malformed_body) << -99
        << "An internal error happened: Failed to Validate JSON schema. See application log for details.";
}

void test_image_requests::reply_failures()
{
    QFETCH(scripted_reply, reply);
    QFETCH(int, code);
    QFETCH(QString, text);
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    fixture.models.serve_image_model("img-gen");
    // The scripted reply comes before the served model's normal answer.
    fixture.relay.script("proxy/img-gen", {reply});

    const QPointer<handle> request = fixture.service.generate_image("img-gen", "p", aspect_ratio{1, 1}, {});
    QVERIFY(fixture.finishes_later(request));
    QCOMPARE(int(request->error), code);
    QCOMPARE(request->error_text, text);
    QVERIFY(!request->success);
    // A failed request must not leave half a result: both the picture and its raw bytes stay
    // unset.
    QVERIFY(!request->result_image && !request->result_image_data);
}

void test_image_requests::relay_retry_delay_is_honoured()
{
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    fixture.models.serve_image_model("img-gen");
    // One busy answer asking for a delay of 2500 ms. The script is used up after it, so the resend
    // meets the served model and succeeds.
    fixture.relay.script("proxy/img-gen", {fake_relay::service_error(700, "busy", 2500)});

    const QPointer<handle> request = fixture.service.generate_image("img-gen", "p", aspect_ratio{1, 1}, {});
    QVERIFY(fixture.finishes_later(request));
    QCOMPARE(request->error, no_error);
    QVERIFY(request->result_image);
    // The times cover the catalogue requests too, but the last two entries are the first try and
    // its resend. At least 2300 ms have to lie between them, which leaves 200 ms, or 8 per cent,
    // for early timers.
    const auto times = fixture.relay.server().request_times();
    const qsizetype n = times.size();
    QCOMPARE(fixture.relay.count("proxy/img-gen"), 2);
    // The resend waits the relay's delay (timers may fire a few per cent early).
    QVERIFY2(times.at(n - 1) - times.at(n - 2) >= 2300, qPrintable(QString::number(times.at(n - 1) - times.at(n - 2))));
}

// Cancelling silences the handle but does not undo the cost. The answer is still awaited, and its
// token counts reach the service before the handle is deleted.
void test_image_requests::cancelled_handle_updates_tokens_only()
{
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    fixture.models.serve_image_model("img-gen");
    QSignalSpy tokens(&fixture.service, &base_service::token_info_updated);

    const QPointer<handle> request = fixture.service.generate_image("img-gen", "p", aspect_ratio{1, 1}, {});
    QSignalSpy finished(request.data(), &handle::finished);
    // Cancelled right after the call, well before an answer can arrive.
    request->cancel();
    QVERIFY(tokens.wait(10000));
    QCOMPARE(fixture.service.current_token_info.used, 10);
    QTRY_VERIFY(request.isNull());
    QCOMPARE(finished.size(), 0);
}

// The answer's picture decodes off the GUI thread. A cancel, the caller's
// handle going or the client going while it decodes: no finished, nothing
// left behind, and the client (when still there) serves the next request.
void test_image_requests::answer_decoding_meets_cancel_or_teardown_data()
{
    QTest::addColumn<bool>("decodable");
    QTest::addColumn<QString>("step");
    // Three steps, each with a good and an undecodable picture, make six rows, so both outcomes of
    // the decode meet each interruption.
    for (const char* step : {"cancel", "handle goes", "client goes"}) {
        QTest::addRow("picture, %s", step) << true << step;
        QTest::addRow("undecodable, %s", step) << false << step;
    }
}

void test_image_requests::answer_decoding_meets_cancel_or_teardown()
{
    QFETCH(bool, decodable);
    QFETCH(QString, step);
    model_relay_fixture fixture;
    fixture.models.serve_image_model("img-gen");
    if (!decodable)
        fixture.relay.script("proxy/img-gen", {fake_relay::ok(paid({{"images", QJsonArray{"aGVsbG8="}}}))});
    // A client of its own on the heap, because one of the steps destroys it while the fixture and
    // its relay have to live on.
    auto client = std::make_unique<api_proxy>();
    fixture.connect_client(*client);
    QVERIFY(model_relay_fixture::load_catalogue(*client));

    const QPointer<handle> request = client->generate_image("img-gen", "p", aspect_ratio{1, 1}, {});
    QSignalSpy finished(request.data(), &handle::finished);
    bool taken = false;
    // The token counts come with the answer, just before its decode starts.
    connect(client.get(), &base_service::token_info_updated, client.get(), [&] {
        // Acts once only, and only when the counts on the handle are valid, which means that its
        // answer has arrived. Other token updates are passed over.
        if (taken || !request || !request->token_counts.valid)
            return;
        taken = true;
        // The code runs inside a signal of the client, so objects are deleted later and not on the
        // spot. Releasing the client leaves the pointer null, which the end of the test uses to
        // tell the cases apart.
        if (step == "cancel")
            request->cancel();
        else if (step == "handle goes")
            request->deleteLater();
        else
            client.release()->deleteLater();
    });
    // The handle has to vanish in all cases: by the service after a cancel, by its own deletion,
    // or together with the client that owns it.
    QTRY_VERIFY(request.isNull());
    QVERIFY(taken);
    vel::image_thread_registry::stop_all(); // the decode has ended
    // Delivers what the decode posted before it ended. A late result that still emitted finished
    // would be counted by the spy after this.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(finished.size(), 0);
    if (!client)
        return;
    // The served model's answer reports 10 used tokens and the scripted one 3, so the counts were
    // taken over despite the interruption.
    QCOMPARE(client->current_token_info.used, decodable ? 10 : 3); // the scripted answer's count
    // The script is used up by now, so this request gets a proper picture and shows that the
    // client is still usable.
    const QPointer<handle> next = client->generate_image("img-gen", "p", aspect_ratio{1, 1}, {});
    QVERIFY(model_relay_fixture::finishes_later(next));
    QVERIFY(next->result_image);
}

// A model that is not in the catalogue is a mistake of the caller and not a failed request: the
// call returns a null handle and logs a message, so there is nothing to wait for.
void test_image_requests::unknown_model_gives_no_handle()
{
    message_log log;
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    QVERIFY(fixture.service.generate_image("img-hidden", "p", aspect_ratio{1, 1}, {}).isNull());
    QVERIFY(fixture.service.edit_image("nope", "p", picture(), {}).isNull());
    QVERIFY(log.contains("request_image_gen_or_edit called with unknown model_id='img-hidden'."));
    // Gives a request that was queued by mistake time to reach the relay.
    QTest::qWait(50);
    QCOMPARE(fixture.relay.count("proxy/img-hidden"), 0);
}

// The handles are made while the model is known, but its description is looked up when the work
// starts. Both requests must then end with an error and not be left hanging.
void test_image_requests::model_leaving_catalogue_before_start()
{
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    const QPointer<handle> generation = fixture.service.generate_image("img-gen", "p", aspect_ratio{1, 1}, {});
    const QPointer<handle> edit = fixture.service.edit_image("img-gen", "p", picture(), {});
    // Set up before waiting for the generation, because the edit may finish during that wait and
    // its signal would be missed.
    QSignalSpy edit_finished(edit.data(), &handle::finished);
    // An empty description has no ratios and an edge limit of 0.
    fixture.service.model_infos.clear();
    QVERIFY(fixture.finishes_later(generation));
    // With no ratios listed, even 1:1 is unsupported.
    QCOMPARE(generation->error, aspect_ratio_unsupported);
    QTRY_COMPARE(edit_finished.size(), 1);
    // An edit has no ratio to check, so it gets as far as the size: 80 x 60 is above an edge limit
    // of 0.
    QCOMPARE(edit->error, image_edge_too_big);
}

BL_TEST_GUILESS_MAIN(test_image_requests)
#include "test_image_requests.moc"
