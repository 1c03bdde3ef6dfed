/*
 * Runs requests for prompt ideas against the relay and stores each result on a handle. Each public
 * operation gets its handle from create_request(), which queues a lambda that later sends the
 * request through post() or start_thumbnail(). A POST answer goes through
 * handle_service_response(), which checks it, lets take_result() fill the handle and ends in
 * complete_request(). A thumbnail is raw image data without an envelope, so it skips that path and
 * ends in settle(). Handles cross every asynchronous step as a QPointer, because they can be
 * deleted while a timer or reply is pending.
 */
#include "prompt_visualizer_service.h"

#include "prompt_vis_log.h"
#include "relay_reply.h"
#include "token_info_reply.h"

#include "vel/net/network_request.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

namespace vel::api_proxy {

namespace {

using json_utils::ExpectedFieldDef;
using json_utils::TypedArrayDef;

// The expected members follow the request type. Only full_size and prompt expect token counts,
// which matches the branch in handle_service_response() that reads them; a prompt reply, for
// example, needs token_limit, token_used and prompt.
QList<ExpectedFieldDef> reply_fields(prompt_visualizer_service::request_type type)
{
    using service = prompt_visualizer_service;
    QList<ExpectedFieldDef> fields;
    if (type == service::full_size || type == service::prompt) {
        fields.append({"token_limit", QJsonValue::Double, true, true});
        fields.append({"token_used", QJsonValue::Double, true, true});
    }
    switch (type) {
    case service::categories:
        fields.append({"categories", TypedArrayDef{QJsonValue::Array}, true, true});
        break;
    case service::similarity:
        fields.append({"ids", TypedArrayDef{QJsonValue::String}, true, true});
        break;
    case service::full_size:
        fields.append({"image_b64", QJsonValue::String, true, true});
        break;
    case service::prompt:
        fields.append({"prompt", QJsonValue::String, true, true});
        break;
    }
    return fields;
}

} // namespace

prompt_visualizer_service::prompt_visualizer_service(QObject* parent)
    : base_service(parent)
    , thumbnail_network_manager(new QNetworkAccessManager(this))
{
}

QPointer<prompt_visualizer_handle> prompt_visualizer_service::create_request(const char* operation,
                                                                             start_function start)
{
    // Nothing is queued in this case, so callers have to test the returned pointer for null.
    if (!initialized) {
        qCCritical(prompt_vis_log, "%s called before init.", operation);
        return nullptr;
    }
    // The service is the parent, so a handle that nobody deletes earlier goes away with it.
    auto* handle = new prompt_visualizer_handle(this);
    // The zero timer runs start only after control returns to the event loop, so the caller can
    // connect to finished before anything, even an early encoding failure, can happen. With the
    // service as context object, the call is dropped if the service is destroyed first.
    QTimer::singleShot(0, this, [guarded = QPointer<prompt_visualizer_handle>(handle), start = std::move(start)] {
        // A cancelled request is never sent; its handle stays a child of the service.
        if (guarded && !guarded->cancelled)
            start(guarded);
    });
    return handle;
}

QPointer<prompt_visualizer_handle> prompt_visualizer_service::get_categories()
{
    return create_request("get_categories", [this](prompt_visualizer_handle* handle) {
        post(handle, categories, QStringLiteral("categories"), QStringLiteral("/categories"), {});
    });
}

QPointer<prompt_visualizer_handle> prompt_visualizer_service::get_similarity(const QString& for_id,
                                                                             float subject_weight, float randomness)
{
    // The capture copies for_id, although it is a reference parameter, because the lambda runs
    // after the caller's string may be gone.
    return create_request("get_similarity(for_id)", [=, this](prompt_visualizer_handle* handle) {
        post(handle, similarity, for_id, QStringLiteral("/visualizer/id"),
            {{"id", for_id}, {"alpha", subject_weight}, {"randomness", randomness}});
    });
}

QPointer<prompt_visualizer_handle> prompt_visualizer_service::get_similarity(const relay_image& for_image,
                                                                             float subject_weight, float randomness)
{
    return create_request("get_similarity(for_image)", [=, this](prompt_visualizer_handle* handle) {
        // There is no idea id here, so the label fills that argument of post() as well as naming
        // the image for the encoder.
        const QString label = QStringLiteral("visualizer_input");
        const auto encoded = encode_image_base64(handle, for_image, label, false);
        // Without encoded text the request ends here and no POST is made.
        if (!encoded)
            return;
        post(handle, similarity, label, QStringLiteral("/visualizer/image"),
            {{"image_b64", *encoded}, {"alpha", subject_weight}, {"randomness", randomness}});
    });
}

QPointer<prompt_visualizer_handle> prompt_visualizer_service::get_thumbnail(const QString& for_id,
                                                                            prompt_visualizer::thumbnail_size size)
{
    return create_request("get_thumbnail", [=, this](prompt_visualizer_handle* handle) {
        start_thumbnail(handle, for_id, size);
    });
}

QPointer<prompt_visualizer_handle> prompt_visualizer_service::get_full_size(const QString& for_id)
{
    return create_request("get_full_size", [=, this](prompt_visualizer_handle* handle) {
        // Passes its own reply limit in place of the default of -1, since the image arrives as
        // base64 text inside the JSON.
        post(handle, full_size, for_id, path_segment(for_id) + QStringLiteral("/full"), {}, max_image_reply_bytes);
    });
}

QPointer<prompt_visualizer_handle> prompt_visualizer_service::get_prompt(const QString& for_id)
{
    return create_request("get_prompt", [=, this](prompt_visualizer_handle* handle) {
        post(handle, prompt, for_id, path_segment(for_id) + QStringLiteral("/prompt"), {});
    });
}

void prompt_visualizer_service::post(prompt_visualizer_handle* handle, request_type type, const QString& for_id,
                                     const QString& path, const QVariantMap& body, qint64 max_reply_bytes)
{
    auto* reply = make_service_request(path, body, max_reply_bytes);
    // The type and id travel in the closure, as the handler needs them to choose the schema and
    // the result member.
    connect(reply, &network_request::Reply::finished, this,
        [this, guarded = QPointer<prompt_visualizer_handle>(handle), type, for_id](
            network_request::Reply* api_reply, QNetworkReply* network_reply) {
            if (guarded && !guarded->cancelled) {
                handle_service_response(type, for_id, guarded, api_reply, network_reply);
                return;
            }
            // A cancelled or deleted handle never reaches complete_request(), so the reply and any
            // remaining handle are released here, without a finished signal.
            api_reply->deleteLater();
            if (guarded)
                guarded->deleteLater();
        });
}

void prompt_visualizer_service::start_thumbnail(prompt_visualizer_handle* handle, const QString& for_id,
                                                prompt_visualizer::thumbnail_size size)
{
    // For the medium size the path after the service URL is the id's segment followed by
    // "/thumb/270".
    const QUrl url(service_url + QStringLiteral("/") + path_segment(for_id) + QStringLiteral("/thumb/")
                   + prompt_visualizer::thumbnail_size_text(size));
    // A plain GET: no credentials, no Accept header, no retry.
    network_request::request_options options;
    options.accept = QByteArray();
    options.idle_timeout_ms = reply_idle_timeout_ms;
    options.max_body_bytes = max_thumbnail_bytes;
    auto* reply = network_request::make_request(thumbnail_network_manager, "GET", url, QByteArray(), QString(), {},
                                                options);
    // Ownership by the service means a reply still pending is deleted along with it.
    reply->setParent(this);
    connect(reply, &network_request::Reply::finished, this,
        [this, guarded = QPointer<prompt_visualizer_handle>(handle)](network_request::Reply* done,
                                                                    QNetworkReply* network_reply) {
            // The deletion waits for the event loop, so network_reply can still be read in the
            // call below.
            done->deleteLater();
            handle_thumbnail_reply(guarded, network_reply);
        });
}

void prompt_visualizer_service::handle_thumbnail_reply(const QPointer<prompt_visualizer_handle>& handle,
                                                       QNetworkReply* network_reply)
{
    // The handle may have been deleted during the download. Cancellation is not tested here;
    // settle() does that.
    if (!handle)
        return;
    if (network_reply->error() != QNetworkReply::NoError) {
        mark_network_error(handle, network_reply);
    } else {
        // An empty result without a marked error (an unusual depth) leaves image empty.
        handle->image = decode_image_binary(handle, network_reply->readAll(), QStringLiteral("thumbnail"));
    }
    settle(handle);
}

// Only a handle that is not cancelled and has a finished receiver gets the signal, and it is not
// deleted here, so the receiver can read the result. Any other handle would have no reader and is
// deleted.
void prompt_visualizer_service::settle(prompt_visualizer_handle* handle)
{
    if (handle->has_finished_receiver() && !handle->cancelled)
        handle->emit_finished();
    else
        handle->deleteLater();
}

void prompt_visualizer_service::handle_service_response(request_type type, const QString& for_id,
    prompt_visualizer_handle* handle, network_request::Reply* api_reply, QNetworkReply* network_reply)
{
    // An empty result means the error is already marked on the handle, so control drops straight
    // to complete_request().
    const auto checked = relay_reply::check(*this, handle, network_reply, reply_fields(type), prompt_vis_log());
    if (checked) {
        // Must come before resend_or_mark(), which reads the message id and text from the Reply
        // and not from the checked result.
        copy_envelope(api_reply, *checked);
        if (!checked->envelope_ok) {
            // True means the same Reply has been started again. Returning skips
            // complete_request(), which would end a request that is still pending.
            if (relay_reply::resend_or_mark(*this, handle, api_reply, network_reply->url().toString(),
                    prompt_vis_log()))
                return;
        } else {
            if (type == full_size || type == prompt)
                apply_token_counts(handle, token_info_reply::integer(checked->object.value("token_used")),
                    token_info_reply::integer(checked->object.value("token_limit")));
            take_result(type, for_id, handle, checked->object);
        }
    }
    complete_request(api_reply, handle);
}

// Each known type returns from inside the switch, so the code after it runs only for a value
// without a case.
void prompt_visualizer_service::take_result(request_type type, const QString& for_id,
                                            prompt_visualizer_handle* handle, const QJsonObject& object) const
{
    switch (type) {
    case categories:
        take_categories(handle, object);
        return;
    case similarity: {
        QList<QString> ids;
        for (const QJsonValue& id : object.value("ids").toArray())
            ids.append(id.toString());
        // An empty array still sets the member, so a search without matches differs from a request
        // that stored no result.
        handle->ids = ids;
        return;
    }
    case full_size: {
        // In its default mode fromBase64() skips invalid characters and does not fail, so damaged
        // text shows up only when the bytes are decoded.
        const QByteArray bytes = QByteArray::fromBase64(object.value("image_b64").toString().toUtf8());
        // Handed on undecoded, but only bytes that pass the image guard.
        decode_image_binary(handle, bytes, QStringLiteral("full_size"));
        // The decoded image is dropped and the handle's error decides, so the original file bytes
        // are stored unchanged.
        if (handle->error == no_error)
            handle->image_data = bytes;
        return;
    }
    case prompt:
        handle->prompt = object.value("prompt").toString();
        save_debug_data(handle, handle->prompt->toUtf8(), QStringLiteral("prompt_") + for_id, QStringLiteral("txt"));
        return;
    }
    qCCritical(prompt_vis_log, "Unimplemented request_type=%d", int(type));
    mark_error_with_default_description(handle, type_not_implemented);
    return;
}

// Flattens the groups into one list in reply order and drops each group's first element. For
// example, [["A", [{"name": "Sea", "id": "s1"}]], ["B", [{"name": "Sky", "id": "s2"}]]] becomes
// (Sea, s1), (Sky, s2).
void prompt_visualizer_service::take_categories(prompt_visualizer_handle* handle, const QJsonObject& object) const
{
    QList<QPair<QString, QString>> list;
    for (const QJsonValue& element : object.value("categories").toArray()) {
        const QJsonArray group = element.toArray();
        // An element that is not an array converts to an empty one, so it is skipped here too,
        // while the other groups are kept.
        if (group.size() != 2) {
            qCWarning(prompt_vis_log) << "Invalid category entry" << element;
            continue;
        }
        for (const QJsonValue& entry : group.at(1).toArray()) {
            const QJsonObject category = entry.toObject();
            // A missing or non-text name or id becomes an empty string and the pair is still
            // added.
            list.append({category.value("name").toString(), category.value("id").toString()});
        }
    }
    handle->categories = list;
}

} // namespace vel::api_proxy
