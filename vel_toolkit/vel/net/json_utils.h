#pragma once

// Checks the JSON body of a web service reply against a declared list of
// expected fields before any value is read from it. Nothing here throws or
// logs: every result is a value.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace vel::json_utils {

struct TypedArrayDef
{
    QJsonValue::Type element_type = QJsonValue::Undefined;
};

struct ExpectedFieldDef
{
    QString name;
    // A plain value of that type; an object whose fields must pass the list;
    // or an array whose elements all have the element type.
    std::variant<QJsonValue::Type, QList<ExpectedFieldDef>, TypedArrayDef> kind;
    bool required = true;
    // A null value passes, but only for a field that is not required.
    bool nullable = false;
};

struct FieldCheckResult
{
    bool ok = true;
    QString error;
    QString detail;
};

struct ObjectReplyResult
{
    bool ok = true;
    QString error;
    QString detail;
    QJsonObject object;
};

struct BaseDerivedReplyResult
{
    bool ok = true;
    QString error;
    QString detail;
    QJsonObject object;
    bool envelope_ok = true;
    std::optional<int> message_id;
    std::optional<QString> message_text;
    std::optional<int> retry_delay;
};

FieldCheckResult check_json_object_fields(const QJsonObject& object, const QList<ExpectedFieldDef>& fields);

FieldCheckResult check_json_array_types(const QJsonArray& array, std::optional<QJsonValue::Type> element_type);

ObjectReplyResult check_raw_object_reply(const QByteArray& body, const QList<ExpectedFieldDef>& fields);

// Checks the relay envelope ("ok", "message_id", "message_text",
// "retry_delay"), moves the three message keys out of the object, and checks
// the caller's fields only when the service said "ok": true.
BaseDerivedReplyResult check_base_derived_object_reply(const QByteArray& body,
                                                       const QList<ExpectedFieldDef>& fields);

} // namespace vel::json_utils
