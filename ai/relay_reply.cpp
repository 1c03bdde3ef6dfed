/*
 * Sorts a relay reply into network failure, schema failure, service error or success. Callers run
 * check() first and turn to resend_or_mark() only when the checked envelope reports an error.
 */
#include "relay_reply.h"

#include "vel/net/network_request.h"

#include <QNetworkReply>

namespace vel::api_proxy::relay_reply {

std::optional<json_utils::BaseDerivedReplyResult> check(const base_service& service, base_handle* handle,
    QNetworkReply* raw_reply, const QList<json_utils::ExpectedFieldDef>& fields, const QLoggingCategory& log)
{
    // Reading consumes the reply's data, so this one copy serves both the error log and the schema
    // check.
    const QByteArray body = raw_reply->readAll();
    const QString url = raw_reply->url().toString();
    if (raw_reply->error() != QNetworkReply::NoError) {
        qCWarning(log, "Request to %s failed: %s (%d).", qUtf8Printable(url),
            qUtf8Printable(raw_reply->errorString()), int(raw_reply->error()));
        qCWarning(log, "%s", body.constData());
        service.mark_network_error(handle, raw_reply);
        return std::nullopt;
    }
    // Here ok concerns the schema only. A well-formed reply that reports a service error is still
    // returned, and the caller tests envelope_ok.
    auto checked = json_utils::check_base_derived_object_reply(body, fields);
    if (!checked.ok) {
        qCWarning(log, "Request to %s failed with schema error: %s (%s).", qUtf8Printable(url),
            qUtf8Printable(checked.error), qUtf8Printable(checked.detail));
        service.mark_error_with_default_description(handle, schema_invalid);
        return std::nullopt;
    }
    return checked;
}

bool resend_or_mark(const base_service& service, base_handle* handle, network_request::Reply* reply,
                    const QString& url, const QLoggingCategory& log)
{
    qCWarning(log, "Request to %s failed with service error: %s (%d).", qUtf8Printable(url),
        qUtf8Printable(reply->message_text), reply->message_id);
    // The handle stays unmarked on this path, since the request is not over.
    if (reply->message_id == relay_retry_later) {
        network_request::start_request_from_reply_context(reply);
        return true;
    }
    // The relay's message number itself becomes the handle's error code.
    const auto code = ApiError(reply->message_id);
    handle->mark_error(code, service.get_api_error_description(code, reply->message_text, true));
    return false;
}

} // namespace vel::api_proxy::relay_reply
