/*
 * Validates service replies in JSON: a table of reply bodies and field definitions runs through
 * check_base_derived_object_reply, and a row states the verdict, the error texts and the optional
 * message values expected back. Small helpers build the field lists and JSON texts that the rows
 * share. Three further tests look at what is left in the result object after success and failure,
 * and at the array type check on its own. Error texts are compared in full, so rewording them in
 * the checks breaks rows here.
 */
#include "bl_test_main.h"

#include "vel/net/json_utils.h"

#include <QJsonDocument>
#include <QJsonParseError>

using namespace vel::json_utils;

// Makes the list usable as the type of the "fields" column, which addColumn and QFETCH handle by
// meta type. The macro has to stand outside the namespaces.
Q_DECLARE_METATYPE(QList<ExpectedFieldDef>)

namespace {

// "data": {"images": [string, ...]}
QList<ExpectedFieldDef> data_with_images()
{
    // The two flags that end a definition are required and nullable, in that order; "extra" below,
    // optional and nullable, has them as false, true.
    const QList<ExpectedFieldDef> data_fields{{"images", TypedArrayDef{QJsonValue::String}, true, false}};
    return {{"data", data_fields, true, false}};
}

// The order matters: the row where both fields are bad expects "first" to be the one reported.
QList<ExpectedFieldDef> two_required()
{
    return {{"first", QJsonValue::String, true, false}, {"second", QJsonValue::Double, true, false}};
}

// "extra": optional, nullable object holding a required number "x".
QList<ExpectedFieldDef> nullable_subobject()
{
    // "x" is demanded only once "extra" holds an object, so a null or absent "extra" passes
    // although no "x" is there.
    const QList<ExpectedFieldDef> extra_fields{{"x", QJsonValue::Double, true, false}};
    return {{"extra", extra_fields, false, true}};
}

// The same array type as in data_with_images(), but directly in the reply, so its error text has
// one level of wrapping less.
QList<ExpectedFieldDef> string_array()
{
    return {{"tags", TypedArrayDef{QJsonValue::String}, true, false}};
}

// JSON text written with single quotes, to keep the table readable.
QByteArray j(const char* text)
{
    // Replaces every single quote, so a value in the table cannot contain an apostrophe.
    return QByteArray(text).replace('\'', '"');
}

// Lets Qt's parser produce the expected wording for a broken body, so the table does not hard-code
// a text that belongs to Qt.
QString parser_text(const QByteArray& body)
{
    QJsonParseError error;
    QJsonDocument::fromJson(body, &error);
    return error.errorString();
}

} // namespace

// The reply checks of relay replies: one table over envelope and own fields.
class test_json_utils : public QObject
{
    Q_OBJECT
private slots:
    // "ok" is the verdict of the check, "envelope_ok" what the service said about itself. The rows
    // that fail the check still expect envelope_ok to be true, so it says nothing until ok has
    // been looked at.
    void base_derived_reply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<ExpectedFieldDef>>("fields");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("envelope_ok");
        QTest::addColumn<QVariant>("message_id");   // invalid: absent
        QTest::addColumn<QVariant>("message_text");
        QTest::addColumn<QVariant>("retry_delay");

        const QList<ExpectedFieldDef> none;
        // An invalid QVariant demands an empty optional. QVariant(0) and QVariant("") are valid
        // and demand a value that happens to be zero or empty.
        const QVariant absent;
        // Ends inside a key, so parsing must fail. It has a name because the row needs it twice,
        // as the body and for the parser's text.
        const QByteArray cut = j("{'ok': true, 'data': {'ima");

        QTest::newRow("empty body") << QByteArray() << none << false << "Empty reply" << "" << true << absent
                                    << absent << absent;
        QTest::newRow("cut off") << cut << none << false << "Failed to parse response" << parser_text(cut)
                                 << true << absent << absent << absent;
        QTest::newRow("array") << QByteArray("[1, 2]") << none << false << "Response is not an object" << ""
                               << true << absent << absent << absent;
        // "ok" is required by the envelope itself, even when no own fields are passed. For a
        // missing field the detail is just the key.
        QTest::newRow("empty object") << QByteArray("{}") << none << false << "Missing required field" << "ok"
                                      << true << absent << absent << absent;
        // Types appear in the texts as QJsonValue::Type numbers: 0 null, 1 bool, 2 double, 3
        // string, 5 object.
        QTest::newRow("ok is a string")
            << j("{'ok': 'yes'}") << none << false << "Field has wrong type"
            << "Expected ok to have type 1 but it has 3" << true << absent << absent << absent;
        QTest::newRow("ok is null") << j("{'ok': null}") << none << false << "Field has wrong type"
                                    << "Expected ok to have type 1 but it has 0" << true << absent << absent
                                    << absent;
        QTest::newRow("message_id is text")
            << j("{'ok': true, 'message_id': '7'}") << none << false << "Field has wrong type"
            << "Expected message_id to have type 2 but it has 3" << true << absent << absent << absent;
        // The required "data" is missing here, yet the check passes: after a refusal the own
        // fields are not examined. Callers therefore have to test envelope_ok as well as ok.
        QTest::newRow("service says no, own fields not applied")
            << j("{'ok': false, 'message_id': 700, 'message_text': 'busy', 'retry_delay': 1500}")
            << data_with_images() << true << "" << "" << false << QVariant(700) << QVariant("busy")
            << QVariant(1500);
        // A key that is present with null gives a value, 0 or an empty text, whereas a key left
        // out gives an empty optional.
        QTest::newRow("null message_id reads as 0")
            << j("{'ok': true, 'message_id': null, 'message_text': null}") << none << true << ""
            << "" << true << QVariant(0) << QVariant("") << absent;
        // The number is not truncated to 2: like QJsonValue::toInt(), the result falls back to 0
        // when the number is not whole.
        QTest::newRow("fractional retry_delay reads as 0")
            << j("{'ok': true, 'retry_delay': 2.5}") << none << true << "" << "" << true << absent
            << absent << QVariant(0);
        // message_id is still delivered although "data" fails, so the envelope's values survive a
        // failure in the own fields. The inner result is wrapped as "error (detail)."
        QTest::newRow("missing array in sub-object")
            << j("{'ok': true, 'message_id': 3, 'data': {}}") << data_with_images() << false
            << "Subobject is invalid" << "Subobject in 'data' is invalid: Missing required field (images)."
            << true << QVariant(3) << absent << absent;
        QTest::newRow("sub-object is missing")
            << j("{'ok': true}") << data_with_images() << false << "Missing required field" << "data"
            << true << absent << absent << absent;
        // Two levels of wrapping: the array failure goes into the text for 'images', and that into
        // the text for 'data', each adding its own brackets and full stop. Indexes count from 0,
        // so the number 2 sits at index 1.
        QTest::newRow("wrong element deep down")
            << j("{'ok': true, 'data': {'images': ['a', 2]}}") << data_with_images() << false
            << "Subobject is invalid"
            << "Subobject in 'data' is invalid: Subarray is invalid (Subarray in 'images' is invalid: Invalid "
               "type in array (Array value at index 1 has type 2 but expected 3.).)."
            << true << absent << absent << absent;
        // Both 5 and true are wrong, but the report stops at the first mismatch, index 1.
        QTest::newRow("array element of wrong type")
            << j("{'ok': true, 'tags': ['a', 5, true]}") << string_array() << false
            << "Subarray is invalid"
            << "Subarray in 'tags' is invalid: Invalid type in array (Array value at index 1 has type 2 but "
               "expected 3.)."
            << true << absent << absent << absent;
        // "Required" asks for the key, not for elements; an empty array has nothing that could
        // mismatch.
        QTest::newRow("empty array passes")
            << j("{'ok': true, 'tags': []}") << string_array() << true << "" << "" << true << absent
            << absent << absent;
        // "first" is missing and "second" has the wrong type; the earlier definition decides which
        // error comes back.
        QTest::newRow("two failures, first reported")
            << j("{'ok': true, 'second': 'x'}") << two_required() << false << "Missing required field"
            << "first" << true << absent << absent << absent;
        QTest::newRow("nullable sub-object null")
            << j("{'ok': true, 'extra': null}") << nullable_subobject() << true << "" << "" << true
            << absent << absent << absent;
        QTest::newRow("nullable sub-object absent")
            << j("{'ok': true}") << nullable_subobject() << true << "" << "" << true << absent
            << absent << absent;
        // Nullable admits null as an alternative to the object, not some other type.
        QTest::newRow("nullable sub-object is a string")
            << j("{'ok': true, 'extra': 'x'}") << nullable_subobject() << false
            << "Field has wrong type" << "Expected extra to have type 5 but it has 3" << true << absent << absent
            << absent;
    }

    void base_derived_reply()
    {
        QFETCH(QByteArray, body);
        QFETCH(QList<ExpectedFieldDef>, fields);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QString, detail);
        QFETCH(bool, envelope_ok);
        QFETCH(QVariant, message_id);
        QFETCH(QVariant, message_text);
        QFETCH(QVariant, retry_delay);

        const BaseDerivedReplyResult result = check_base_derived_object_reply(body, fields);
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.error, error);
        QCOMPARE(result.detail, detail);
        QCOMPARE(result.envelope_ok, envelope_ok);
        // QCOMPARE leaves the function on a mismatch, so the dereference below is reached only
        // when the optional holds a value.
        QCOMPARE(result.message_id.has_value(), message_id.isValid());
        if (message_id.isValid())
            QCOMPARE(*result.message_id, message_id.toInt());
        QCOMPARE(result.message_text.has_value(), message_text.isValid());
        if (message_text.isValid())
            QCOMPARE(*result.message_text, message_text.toString());
        QCOMPARE(result.retry_delay.has_value(), retry_delay.isValid());
        if (retry_delay.isValid())
            QCOMPARE(*result.retry_delay, retry_delay.toInt());
    }

    // The message keys leave the object, the service's own fields and "ok"
    // stay; an envelope failure leaves no object behind.
    void envelope_keys_leave_the_object()
    {
        // "data" is a bare number, which passes because no field definitions are given. keys()
        // returns the keys sorted, hence "data" before "ok".
        const auto result = check_base_derived_object_reply(
            j("{'ok': true, 'message_id': 1, 'message_text': 't', 'retry_delay': 5, 'data': 1}"), {});
        QVERIFY(result.ok);
        QCOMPARE(result.object.keys(), (QStringList{"data", "ok"}));

        // The missing "ok" fails the envelope, and "data" must not remain in the object although
        // it was parsed.
        const auto failed = check_base_derived_object_reply(j("{'data': 1}"), {});
        QVERIFY(!failed.ok);
        QVERIFY(failed.object.isEmpty());
    }

    // The plain reply check keeps the parsed object even when a field fails.
    void raw_reply_keeps_object_on_failure()
    {
        const auto result = check_raw_object_reply(j("{'second': 2}"), two_required());
        QVERIFY(!result.ok);
        QCOMPARE(result.error, QString("Missing required field"));
        QCOMPARE(result.object.value("second").toInt(), 2);
    }

    void array_without_element_type_passes()
    {
        // Without an element type a mixed array is fine; with Double the same kind of array fails
        // on "a".
        QVERIFY(check_json_array_types(QJsonArray{1, "a", true}, std::nullopt).ok);
        QVERIFY(!check_json_array_types(QJsonArray{1, "a"}, QJsonValue::Double).ok);
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
BL_TEST_GUILESS_MAIN(test_json_utils)
#include "test_json_utils.moc"
