/*
 * Checks how a relay's JSON answer turns into the service's list of models, from filtering and
 * default values to the refresh that replaces the list. Some cases go the whole way: they change
 * the answer held by a fake relay, let the service fetch it and then read model_infos. Others hand
 * values straight to model_catalogue_reply, which needs no relay and lets the current time be
 * passed in. Fallbacks that leave no trace in the result are recognised by their log messages. An
 * answer of the wrong shape keeps the old list, whereas one with a newer envelope version empties
 * it.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "model_relay_fixture.h"

#include "ai/model_catalogue.h"

#include <QJsonArray>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

using namespace vel::api_proxy;
using bl::test::fake_relay_models;
using bl::test::message_log;
using bl::test::model_relay_fixture;

// Slots ending in _data supply rows for the slot of the same name. Cases that use a relay build a
// fresh fixture, so request counts start anew for each case and each row.
class test_model_catalogue : public QObject {
    Q_OBJECT

private slots:
    void fixture_is_filtered_and_filled();
    void new_credentials_refresh_catalogue();
    void invalid_answer_is_ignored_whole_data();
    void invalid_answer_is_ignored_whole();
    void unsupported_envelope_empties_catalogue();
    void resolution_value_data();
    void resolution_value();
    void expiry_data();
    void expiry();
    void limits_below_zero_count_as_missing_data();
    void limits_below_zero_count_as_missing();
};

namespace {

// Stands for a resolution range without an upper bound. The text "infinity" leads to it, and so
// does a maximum that is absent or unusable.
constexpr float infinity = std::numeric_limits<float>::infinity();

// Starts from the full fixture and replaces only its model list, so the envelope version, the
// defaults and the patches stay as the fixture has them. A case that needs other defaults changes
// them in the returned copy.
QJsonObject one_model_answer(const QJsonObject& model)
{
    QJsonObject answer = fake_relay_models::catalogue_fixture();
    answer.insert("models", QJsonArray{model});
    return answer;
}

} // namespace

void test_model_catalogue::fixture_is_filtered_and_filled()
{
    // The log has to exist before the catalogue is loaded, as the messages checked below are
    // written while the answer is being parsed.
    message_log log;
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    const auto& models = fixture.service.model_infos;
    QCOMPARE(models.keys(), QStringList({"img-caps", "img-gen", "img-sparse", "txt-writer"}));

    const ai_model_info gen = models.value("img-gen");
    QCOMPARE(gen.model_vendor_id, QString("acme"));
    QCOMPARE(gen.display_name, QString("IMG-GEN"));
    QVERIFY(gen.can_generate && gen.can_modify);
    QCOMPARE(gen.reference_image_limit, 2);
    QCOMPARE(gen.resolution_range.lower, 262144.0f);
    QCOMPARE(gen.resolution_range.upper, infinity);
    // 2097152 is 1024 * 1024 * 2, a number of pixels and not an edge length.
    QCOMPARE(gen.resolution_range.nominal, 2097152.0f);
    QCOMPARE(gen.resolution_range.indicator_value, QString("HD"));
    // 6:4 is expected as written and not reduced to 3:2.
    QCOMPARE(gen.create_ratios, aspect_ratio_table({{1, 1}, {2, 3}, {6, 4}, {16, 9}}));
    QCOMPARE(gen.edit_ratios, aspect_ratio_table({{1, 1}, {4, 3}, {3, 4}, {16, 9}}));
    QCOMPARE(gen.edge_length_limit, 2048);
    QCOMPARE(gen.pixel_count_limit, 4194304);
    QCOMPARE(gen.input_width_min, 64);
    QCOMPARE(gen.input_height_min, 48);
    QCOMPARE(gen.aspect_ratio_min, std::optional<float>(0.25f));
    // A model with usable range values must not cause a fallback message.
    QVERIFY(!log.contains("IMG-GEN resolution range"));

    // Null edge limit and null bound are the model's own 0; missing keys take the defaults.
    const ai_model_info sparse = models.value("img-sparse");
    QCOMPARE(sparse.edge_length_limit, 0);
    QCOMPARE(sparse.pixel_count_limit, 16777216);
    QCOMPARE(sparse.aspect_ratio_min, std::optional<float>(0.0f));
    QCOMPARE(sparse.aspect_ratio_max, std::optional<float>(4.0f));
    QVERIFY(sparse.create_ratios.isEmpty());
    QCOMPARE(sparse.resolution_range.lower, 0.0f);
    QCOMPARE(sparse.resolution_range.upper, infinity);
    QCOMPARE(sparse.resolution_range.nominal, 0.0f);
    // The range results above could also come from real values of 0 and infinity; the messages
    // prove that they are fallbacks for absent keys.
    QVERIFY(log.contains("Invalid google model IMG-SPARSE resolution range minimum value ( QJsonValue(undefined) . Falling back to 0."));
    QVERIFY(log.contains("Invalid google model IMG-SPARSE resolution range maximum value ("));
    QVERIFY(log.contains("Invalid google model IMG-SPARSE resolution range nominal value ("));

    // The capitalised text "Infinity" is not accepted, yet the fallback for a maximum is infinity
    // too. The value alone therefore can't tell the two apart, and the log message is what shows
    // the refusal.
    QCOMPARE(models.value("img-caps").resolution_range.upper, infinity);
    QVERIFY(log.contains("Invalid acme model IMG-CAPS resolution range maximum value ( QJsonValue(string, Infinity) . Falling back to infinity."));

    // Skipped models are left out one by one while the rest of the answer stays usable. Type names
    // are case-sensitive, so "Image" is as unknown as "upscale_image", and a process version above
    // 1 is skipped whatever the type.
    QVERIFY(log.contains("Ignoring acme model IMG-UPSCALE with unknown type value 'upscale_image' on "));
    QVERIFY(log.contains("Ignoring acme model IMG-CAPITAL-TYPE with unknown type value 'Image' on "));
    QVERIFY(log.contains("Model process version on acme model IMG-V2 is too new. Got 2 but latest supported version is 1. Skipping model."));

    QCOMPARE(fixture.service.get_available_models(ai_model_type::text).keys(), QStringList({"txt-writer"}));
    // Three image models and one text model make up the four; without an argument no type is
    // filtered out.
    QCOMPARE(fixture.service.get_available_models(ai_model_type::image).size(), 3);
    QCOMPARE(fixture.service.get_available_models().size(), 4);
    QCOMPARE(QMetaEnum::fromType<ai_model_type>().valueToKey(int(ai_model_type::text)), "text");
}

void test_model_catalogue::new_credentials_refresh_catalogue()
{
    model_relay_fixture fixture;
    QSignalSpy changed(&fixture.service, &base_service::available_models_changed);
    // The relay has to know the new pair before the service does, because set_auth is what sets
    // off the requests. The catalogue isn't loaded beforehand, so both counts of 1 come from that
    // call alone.
    fixture.relay.set_credentials("token-C", "license-D");
    fixture.service.set_auth("token-C", "license-D");
    QVERIFY(changed.wait(10000));
    QCOMPARE(fixture.relay.count("model-info"), 1);
    QCOMPARE(fixture.relay.count("token-info"), 1);
    // Clearing the credentials keeps the catalogue.
    fixture.service.set_auth(QString(), QString());
    QCOMPARE(fixture.service.model_infos.size(), 4);
    // Requests are asynchronous, so the event loop runs for a moment to let an unwanted one reach
    // the relay before the count is compared again.
    QTest::qWait(50);
    QCOMPARE(fixture.relay.count("model-info"), 1);
}

void test_model_catalogue::invalid_answer_is_ignored_whole_data()
{
    QTest::addColumn<QJsonObject>("answer");
    // Each answer breaks a single thing in an otherwise complete fixture: a key is absent, or an
    // object stands where an array is needed.
    QJsonObject without_patches = fake_relay_models::catalogue_fixture();
    without_patches.remove("json_patches");
    QJsonObject patches_object = fake_relay_models::catalogue_fixture();
    patches_object.insert("json_patches", QJsonObject());
    QJsonObject models_object = fake_relay_models::catalogue_fixture();
    models_object.insert("models", QJsonObject());
    QTest::newRow("no json_patches") << without_patches;
    QTest::newRow("json_patches an object") << patches_object;
    QTest::newRow("models an object") << models_object;
}

void test_model_catalogue::invalid_answer_is_ignored_whole()
{
    QFETCH(QJsonObject, answer);
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    // The spy starts after the first load, so the signal of that load isn't counted.
    QSignalSpy changed(&fixture.service, &base_service::available_models_changed);

    fixture.models.catalogue = answer;
    fixture.service.refresh_model_info();
    // The first load was request 1, so 2 means the relay has received the refresh. Waiting here
    // matters, as replacing the answer earlier could let the valid one be served in place of the
    // invalid one.
    QTRY_COMPARE(fixture.relay.count("model-info"), 2);
    // A valid answer after it shows the invalid one changed nothing on its way.
    fixture.models.catalogue = one_model_answer(QJsonObject{{"id", "only"}, {"process_version", 1}, {"type", "text"}});
    fixture.service.refresh_model_info();
    QVERIFY(changed.wait(10000));
    // One signal for two refreshes means that the invalid answer emitted none.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(fixture.service.model_infos.keys(), QStringList({"only"}));
}

void test_model_catalogue::unsupported_envelope_empties_catalogue()
{
    message_log log;
    model_relay_fixture fixture;
    QVERIFY(fixture.load_catalogue());
    fixture.models.catalogue.insert("envelope_version", 2);
    // The load still counts as successful although the version is too new: the answer is
    // processed, and the models from the first load are dropped, not kept.
    QVERIFY(fixture.load_catalogue());
    QVERIFY(fixture.service.model_infos.isEmpty());
    QVERIFY(log.contains("Model info envelope version is too new. Got 2 but latest supported version is 1"));

    // An empty patch list and an empty model list are a valid, empty catalogue.
    fixture.models.catalogue = one_model_answer(QJsonObject{{"id", "m"}, {"process_version", 1}, {"type", "image"}});
    // The new answer is built from a fresh fixture, so the raised envelope version is gone again.
    // The model has neither a name nor a vendor, which is why placeholders are expected below.
    QVERIFY(fixture.load_catalogue());
    QCOMPARE(fixture.service.model_infos.keys(), QStringList({"m"}));
    QCOMPARE(fixture.service.model_infos.value("m").display_name, QString("<missing model name>"));
    QCOMPARE(fixture.service.model_infos.value("m").model_vendor_id, QString("<unknown vendor>"));
}

void test_model_catalogue::resolution_value_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<float>("expected");

    // A plain number is taken as a pixel count. An object gives s * s * f, so a side of 1024 with
    // factor 2 makes 1048576 * 2 = 2097152, and an absent or null factor counts as 1. The side is
    // required and must be a number. In rows that are not usable the expected 0 is only a filler.
    QTest::newRow("number") << QJsonValue(1500000) << true << 1500000.0f;
    QTest::newRow("infinity") << QJsonValue("infinity") << true << infinity;
    QTest::newRow("Infinity") << QJsonValue("Infinity") << false << 0.0f;
    QTest::newRow("side only") << QJsonValue(QJsonObject{{"s", 1024}}) << true << 1048576.0f;
    QTest::newRow("side and factor") << QJsonValue(QJsonObject{{"s", 1024}, {"f", 2}}) << true << 2097152.0f;
    QTest::newRow("null factor") << QJsonValue(QJsonObject{{"s", 1024}, {"f", QJsonValue::Null}}) << true
                                 << 1048576.0f;
    QTest::newRow("factor only") << QJsonValue(QJsonObject{{"f", 2}}) << false << 0.0f;
    QTest::newRow("side as text") << QJsonValue(QJsonObject{{"s", "1024"}}) << false << 0.0f;
    QTest::newRow("boolean") << QJsonValue(true) << false << 0.0f;
    QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false << 0.0f;
    QTest::newRow("array") << QJsonValue(QJsonArray{1024}) << false << 0.0f;
}

void test_model_catalogue::resolution_value()
{
    QFETCH(QJsonValue, value);
    QFETCH(bool, usable);
    QFETCH(float, expected);
    const auto parsed = model_catalogue_reply::resolution_value(value);
    QCOMPARE(parsed.has_value(), usable);
    // An unusable value gives an empty optional, which must not be dereferenced.
    if (usable)
        QCOMPARE(*parsed, expected);
}

void test_model_catalogue::expiry_data()
{
    QTest::addColumn<QJsonValue>("until");
    QTest::addColumn<bool>("listed");

    // The end itself is exclusive: a model whose time equals the current moment is already gone,
    // while one millisecond more keeps it.
    QTest::newRow("at the moment") << QJsonValue("2030-06-01T12:00:00.000Z") << false;
    QTest::newRow("a millisecond later") << QJsonValue("2030-06-01T12:00:00.001Z") << true;
    QTest::newRow("without milliseconds") << QJsonValue("2030-06-01T11:59:59Z") << false;
    // 13:30 at +02:00 is 11:30 UTC, before the 12:00 used as now. Ignoring the offset would
    // wrongly keep the model.
    QTest::newRow("offset") << QJsonValue("2030-06-01T13:30:00+02:00") << false;
    // A value that can't be read as a time counts as no expiry, so the model stays listed.
    QTest::newRow("unparsable") << QJsonValue("next tuesday") << true;
    QTest::newRow("not a text") << QJsonValue(12345) << true;
}

void test_model_catalogue::expiry()
{
    QFETCH(QJsonValue, until);
    QFETCH(bool, listed);
    // A fixed moment is passed to parse, so the rows don't depend on the clock of the machine.
    const QDateTime now(QDate(2030, 6, 1), QTime(12, 0), Qt::UTC);
    const auto catalogue = model_catalogue_reply::parse(
        one_model_answer({{"id", "m"}, {"process_version", 1}, {"type", "image"}, {"available_until", until}}), now);
    QCOMPARE(catalogue.contains("m"), listed);
}

void test_model_catalogue::limits_below_zero_count_as_missing_data()
{
    QTest::addColumn<QJsonValue>("own");      // undefined: the model lacks the key
    QTest::addColumn<QJsonValue>("fallback"); // the defaults' value
    QTest::addColumn<int>("expected");

    // The model's own value goes first, then the default, then 0. A negative number is passed over
    // at either step, so -5 with a default of 4096 gives 4096, and -1 with -1 gives 0. A 0 or null
    // of the model's own counts as given and stops the search.
    QTest::newRow("own below zero takes the default") << QJsonValue(-5) << QJsonValue(4096) << 4096;
    QTest::newRow("default below zero is none") << QJsonValue(QJsonValue::Undefined) << QJsonValue(-1) << 0;
    QTest::newRow("both below zero") << QJsonValue(-1) << QJsonValue(-1) << 0;
    QTest::newRow("own zero stays") << QJsonValue(0) << QJsonValue(4096) << 0;
    QTest::newRow("own null stays zero") << QJsonValue(QJsonValue::Null) << QJsonValue(4096) << 0;
}

void test_model_catalogue::limits_below_zero_count_as_missing()
{
    QFETCH(QJsonValue, own);
    QFETCH(QJsonValue, fallback);
    QFETCH(int, expected);
    QJsonObject model{{"id", "m"}, {"process_version", 1}, {"type", "image"}};
    // Undefined stands for an absent key, so nothing is inserted and the default gets its turn.
    // Both limits receive the same values because they follow the same rule.
    if (!own.isUndefined()) {
        model.insert("edge_length_limit", own);
        model.insert("pixel_count_limit", own);
    }
    QJsonObject answer = one_model_answer(model);
    // toObject returns a copy, so the changed defaults have to be put back into the answer to take
    // effect.
    QJsonObject defaults = answer.value("defaults").toObject();
    defaults.insert("edge_length_limit", fallback);
    defaults.insert("pixel_count_limit", fallback);
    answer.insert("defaults", defaults);
    const ai_model_info info = model_catalogue_reply::parse(answer).value("m");
    QCOMPARE(info.edge_length_limit, expected);
    QCOMPARE(info.pixel_count_limit, expected);
}

BL_TEST_GUILESS_MAIN(test_model_catalogue)
#include "test_model_catalogue.moc"
