/*
 * Turns the bytes of a reply body into a JSON object and tests it against a declared field list,
 * giving back the first mismatch as text. The raw check parses and then runs the field check,
 * which calls itself for subobjects and the array check for typed arrays. The envelope check runs
 * the raw check with its own fixed list first, takes the message values out, and only then applies
 * the caller's list to what is left. No state is shared apart from that constant list.
 */
#include "json_utils.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace vel::json_utils {

namespace {

// The cases follow the order of the variant's alternatives in ExpectedFieldDef: 0 is a plain type,
// 1 a field list, 2 a typed array. Reordering them there without changing this switch would check
// for the wrong JSON type.
QJsonValue::Type expected_type(const ExpectedFieldDef& field)
{
    switch (field.kind.index()) {
    case 1: return QJsonValue::Object;
    case 2: return QJsonValue::Array;
    default: return std::get<QJsonValue::Type>(field.kind);
    }
}

FieldCheckResult failure(const QString& error, const QString& detail)
{
    return FieldCheckResult{false, error, detail};
}

// Runs only after check_field has matched the outer type, so toObject() and toArray() convert a
// value known to be of that kind. A plain kind matches neither branch and passes. Recursion goes
// as deep as the declared list, not as deep as the body.
FieldCheckResult check_nested(const ExpectedFieldDef& field, const QJsonValue& value)
{
    if (const auto* nested = std::get_if<QList<ExpectedFieldDef>>(&field.kind)) {
        const FieldCheckResult inner = check_json_object_fields(value.toObject(), *nested);
        // The three texts go into one arg() call, which fills all places in a single pass, so a
        // percent sign inside the nested message is not taken for a placeholder.
        if (!inner.ok)
            return failure(QStringLiteral("Subobject is invalid"),
                           QStringLiteral("Subobject in '%1' is invalid: %2 (%3).")
                               .arg(field.name, inner.error, inner.detail));
    } else if (const auto* array = std::get_if<TypedArrayDef>(&field.kind)) {
        const FieldCheckResult inner = check_json_array_types(value.toArray(), array->element_type);
        if (!inner.ok)
            return failure(QStringLiteral("Subarray is invalid"),
                           QStringLiteral("Subarray in '%1' is invalid: %2 (%3).")
                               .arg(field.name, inner.error, inner.detail));
    }
    return {};
}

FieldCheckResult check_field(const QJsonObject& object, const ExpectedFieldDef& field)
{
    // Must come first: std::get in expected_type would throw on a variant that holds no value.
    if (field.kind.valueless_by_exception())
        return failure(QStringLiteral("Invalid ExpectedFieldDef configuration: Unknown variant contents."),
                       QStringLiteral("Variant index: %1").arg(quint64(field.kind.index())));
    // An absent field and a null one are different cases: absence is settled here by required
    // alone, while null goes on to the type check below.
    if (!object.contains(field.name)) {
        if (!field.required)
            return {};
        return failure(QStringLiteral("Missing required field"), field.name);
    }
    const QJsonValue value = object.value(field.name);
    const QJsonValue::Type expected = expected_type(field);
    if (value.type() == expected)
        return check_nested(field, value);
    // With the envelope list, "message_id": null passes because the field is optional and
    // nullable, but "ok": null fails as a wrong type.
    if (!field.required && field.nullable && value.isNull())
        return {};
    return failure(QStringLiteral("Field has wrong type"),
                   QStringLiteral("Expected %1 to have type %2 but it has %3")
                       .arg(field.name)
                       .arg(int(expected))
                       .arg(int(value.type())));
}

const QList<ExpectedFieldDef>& envelope_fields()
{
    static const QList<ExpectedFieldDef> fields{
        {QStringLiteral("ok"), QJsonValue::Bool, true, false},
        {QStringLiteral("message_id"), QJsonValue::Double, false, true},
        {QStringLiteral("message_text"), QJsonValue::String, false, true},
        {QStringLiteral("retry_delay"), QJsonValue::Double, false, true},
    };
    return fields;
}

std::optional<int> take_int(QJsonObject& object, const QString& key)
{
    // An absent key gives nullopt, so callers can tell it from a key that was present and read as
    // 0. take() also removes the key from the caller's object.
    if (!object.contains(key))
        return std::nullopt;
    // A null or a fraction reads as 0.
    const int value = object.take(key).toInt(0);
    return value;
}

} // namespace

FieldCheckResult check_json_object_fields(const QJsonObject& object, const QList<ExpectedFieldDef>& fields)
{
    // Stops at the first field that fails, in list order. Keys of the object that the list does
    // not name are ignored, and an empty list accepts any object.
    for (const ExpectedFieldDef& field : fields) {
        FieldCheckResult result = check_field(object, field);
        if (!result.ok)
            return result;
    }
    return {};
}

FieldCheckResult check_json_array_types(const QJsonArray& array, std::optional<QJsonValue::Type> element_type)
{
    // No element type means the elements are not checked at all. With a type given, an empty array
    // still passes.
    if (!element_type)
        return {};
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue::Type found = array.at(i).type();
        if (found != *element_type)
            return failure(QStringLiteral("Invalid type in array"),
                           QStringLiteral("Array value at index %1 has type %2 but expected %3.")
                               .arg(i)
                               .arg(int(found))
                               .arg(int(*element_type)));
    }
    return {};
}

ObjectReplyResult check_raw_object_reply(const QByteArray& body, const QList<ExpectedFieldDef>& fields)
{
    ObjectReplyResult result;
    // An empty body gets its own error text instead of the parser's message.
    if (body.isEmpty()) {
        result.ok = false;
        result.error = QStringLiteral("Empty reply");
        return result;
    }
    QJsonParseError parse_error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        result.ok = false;
        result.error = QStringLiteral("Failed to parse response");
        result.detail = parse_error.errorString();
        return result;
    }
    if (!document.isObject()) {
        result.ok = false;
        result.error = QStringLiteral("Response is not an object");
        return result;
    }
    // The object is stored before its fields are checked, so it is filled in even when the result
    // is a failure.
    result.object = document.object();
    const FieldCheckResult fields_result = check_json_object_fields(result.object, fields);
    result.ok = fields_result.ok;
    result.error = fields_result.error;
    result.detail = fields_result.detail;
    return result;
}

BaseDerivedReplyResult check_base_derived_object_reply(const QByteArray& body,
                                                       const QList<ExpectedFieldDef>& fields)
{
    BaseDerivedReplyResult result;
    const ObjectReplyResult envelope = check_raw_object_reply(body, envelope_fields());
    if (!envelope.ok) {
        result.ok = false;
        result.error = envelope.error;
        result.detail = envelope.detail;
        return result;
    }
    QJsonObject object = envelope.object;
    // The envelope check has already required "ok" to be a Bool, so this reads the real value and
    // not a fallback.
    result.envelope_ok = object.value(QStringLiteral("ok")).toBool();
    result.message_id = take_int(object, QStringLiteral("message_id"));
    if (object.contains(QStringLiteral("message_text")))
        result.message_text = object.take(QStringLiteral("message_text")).toString();
    result.retry_delay = take_int(object, QStringLiteral("retry_delay"));
    // Copied after the three message keys were taken out; "ok" is still in it.
    result.object = object;
    // With "ok": false the caller's fields are skipped and result.ok stays true, as the envelope
    // itself was valid. Callers therefore have to look at both ok and envelope_ok.
    if (result.envelope_ok) {
        const FieldCheckResult own = check_json_object_fields(object, fields);
        result.ok = own.ok;
        result.error = own.error;
        result.detail = own.detail;
    }
    return result;
}

} // namespace vel::json_utils
