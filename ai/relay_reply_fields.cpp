/*
 * Builds the expected members of image and text replies from one template. The two differ only in
 * the array's name inside "data": paid_reply("images") asks for a string array at data.images.
 */
#include "relay_reply_fields.h"

namespace vel::api_proxy::relay_reply_fields {

namespace {

using json_utils::ExpectedFieldDef;
using json_utils::TypedArrayDef;

QList<ExpectedFieldDef> paid_reply(const char* data_member)
{
    return {
        {"token_used", QJsonValue::Double, true, false},
        {"token_limit", QJsonValue::Double, true, false},
        {"data", QList<ExpectedFieldDef>{{data_member, TypedArrayDef{QJsonValue::String}, true, false}}, true, false},
        {"vendor_detail", QJsonValue::Object, false, true},
    };
}

} // namespace

const QList<ExpectedFieldDef>& image_reply()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<ExpectedFieldDef> list = paid_reply("images");
    return list;
}

const QList<ExpectedFieldDef>& text_reply()
{
    static const QList<ExpectedFieldDef> list = paid_reply("texts");
    return list;
}

} // namespace vel::api_proxy::relay_reply_fields
