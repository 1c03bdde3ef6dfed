/*
 * Sends a text prompt to a model and puts the first text of the answer on the handle. send_prompt
 * returns the handle and defers the checks to start_send_prompt; handle_send_prompt_response
 * completes the request directly, with no worker step as for images.
 */
#include "api_proxy.h"

#include "relay_reply_fields.h"
#include "thirdparty_log.h"

#include "vel/net/network_request.h"

#include <QJsonArray>
#include <QTimer>

namespace vel::api_proxy {

QPointer<handle> api_proxy::send_prompt(const QString& model_id, const QString& prompt)
{
    if (!model_infos.contains(model_id)) {
        qCCritical(thirdparty_log, "request_send_prompt called with unknown model_id='%s'.", qUtf8Printable(model_id));
        return nullptr;
    }
    auto* request = new handle(this);
    save_debug_data(request, prompt.toUtf8(), QStringLiteral("prompt"), QStringLiteral("txt"));
    // Deferred so that the caller can connect to finished before a failed check delivers it.
    QTimer::singleShot(0, this, [this, guarded = QPointer<handle>(request), model_id, prompt] {
        if (guarded)
            start_send_prompt(guarded, model_id, prompt);
    });
    return request;
}

void api_proxy::start_send_prompt(handle* request, const QString& model_id, const QString& prompt)
{
    if (!initialized) {
        mark_error_with_default_description(request, not_initialized);
        return;
    }
    // The lookup is repeated because the catalogue may have changed since send_prompt; an id now
    // missing gives a default-constructed model.
    if (model_infos.value(model_id).model_type != ai_model_type::text) {
        mark_error_with_default_description(request, model_wrong_type);
        return;
    }
    if (prompt.isEmpty()) {
        mark_error_with_default_description(request, prompt_empty);
        return;
    }
    post_to_model(request, model_id, {{"prompt", prompt}}, &api_proxy::handle_send_prompt_response);
}

void api_proxy::handle_send_prompt_response(handle* request, network_request::Reply* reply, QNetworkReply* raw_reply)
{
    QJsonObject object;
    const reply_outcome outcome = check_model_reply(request, reply, raw_reply, relay_reply_fields::text_reply(), object);
    // The resent request still needs both reply and handle.
    if (outcome == reply_outcome::resent)
        return;
    if (outcome == reply_outcome::succeeded) {
        // A missing or mistyped level turns into an empty object or array, so the chain ends in an
        // empty list.
        const QJsonArray texts = object.value("data").toObject().value("texts").toArray();
        if (texts.isEmpty())
            mark_error_with_default_description(request, relay_no_image);
        else
            request->result_text = texts.first().toString();
    }
    complete_request(reply, request);
}

} // namespace vel::api_proxy
