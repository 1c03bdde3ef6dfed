#pragma once

#include "base_handle.h"
#include "base_service.h"

#include "vel/net/json_utils.h"

#include <QList>
#include <QLoggingCategory>

#include <optional>

class QNetworkReply;

namespace vel::network_request {
class Reply;
}

// The steps that every relay reply with a handle goes through, logged on the
// client's own category.
namespace vel::api_proxy::relay_reply {

// The checked reply; empty when a network error (-86) or a failed check
// (-99) has been marked on the handle.
std::optional<json_utils::BaseDerivedReplyResult> check(const base_service& service, base_handle* handle,
    QNetworkReply* raw_reply, const QList<json_utils::ExpectedFieldDef>& fields, const QLoggingCategory& log);

// For a reply with "ok" false whose envelope is already on the Reply: sends
// the request again on 700 (true: the request stays pending), else marks the
// relay's code with its text.
bool resend_or_mark(const base_service& service, base_handle* handle, network_request::Reply* reply,
                    const QString& url, const QLoggingCategory& log);

} // namespace vel::api_proxy::relay_reply
