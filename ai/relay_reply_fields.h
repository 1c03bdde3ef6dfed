#pragma once

#include "vel/net/json_utils.h"

#include <QList>

namespace vel::api_proxy::relay_reply_fields {

// The fields of a paid "/proxy/<model>" reply: token counts, and "data" with
// base64 "images" (image models) or "texts" (text models).
const QList<json_utils::ExpectedFieldDef>& image_reply();
const QList<json_utils::ExpectedFieldDef>& text_reply();

} // namespace vel::api_proxy::relay_reply_fields
