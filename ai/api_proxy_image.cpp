/*
 * Runs image generation and edits from the caller's arguments to the decoded picture. The public
 * entry points all end in request_image_gen_or_edit, which returns a handle at once and leaves the
 * work to start_image_gen_or_edit on the next pass of the event loop. That method builds the body
 * step by step, and the first step that fails marks the handle and stops the request before
 * anything is sent. The answer comes back through handle_gen_or_edit_response, and a good one goes
 * to a worker for decoding before the handle is completed.
 */
#include "api_proxy.h"

#include "image_transport.h"
#include "relay_log.h"
#include "relay_reply_fields.h"
#include "thirdparty_log.h"

#include "vel/image/decode_off_gui_thread.h"
#include "vel/net/network_request.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QStringList>
#include <QTimer>

namespace vel::api_proxy {

namespace {

// Counts a megapixel as 1,000,000 pixels and keeps two decimals: 4096 x 2160 is 8,847,360 pixels
// and gives "8.85".
QString megapixels(qint64 pixels)
{
    return QString::number(double(pixels) / 1e6, 'f', 2);
}

} // namespace

QPointer<handle> api_proxy::generate_image(const QString& model_id, const QString& prompt, aspect_ratio ratio,
                                           const QList<relay_image>& reference_images)
{
    // Having no source is what makes this a generation: no base_image is sent, and one more
    // reference is allowed.
    return request_image_gen_or_edit(model_id, prompt, ratio, std::nullopt, reference_images);
}

QPointer<handle> api_proxy::edit_image(const QString& model_id, const QString& prompt, const relay_image& input_image,
                                       const QList<relay_image>& reference_images)
{
    // An edit names no ratio, so add_ratio lets it pass and the body has no aspect_ratio.
    return request_image_gen_or_edit(model_id, prompt, std::nullopt, image_source(input_image), reference_images);
}

QPointer<handle> api_proxy::edit_image(const QString& model_id, const QString& prompt, const QString& input_image_path,
                                       const QList<relay_image>& reference_images)
{
    return request_image_gen_or_edit(model_id, prompt, std::nullopt, image_source(input_image_path), reference_images);
}

QPointer<handle> api_proxy::request_image_gen_or_edit(const QString& model_id, const QString& prompt,
    const std::optional<aspect_ratio>& ratio, const std::optional<image_source>& source,
    const QList<relay_image>& reference_images)
{
    // The one failure reported by a null return. Later ones are marked on the handle, so a caller
    // has to deal with both.
    if (!model_infos.contains(model_id)) {
        qCCritical(thirdparty_log, "request_image_gen_or_edit called with unknown model_id='%s'.",
            qUtf8Printable(model_id));
        return nullptr;
    }
    auto* request = new handle(this);
    save_debug_data(request, prompt.toUtf8(), QStringLiteral("prompt"), QStringLiteral("txt"));
    // Deferred because the start-up checks may call mark_error, which delivers finished at once:
    // the caller first needs the handle back to connect to it. The arguments are captured by value
    // since the caller's own may be gone by then, and a handle deleted in the meantime cancels the
    // start.
    QTimer::singleShot(0, this,
        [this, guarded = QPointer<handle>(request), model_id, prompt, ratio, source, reference_images] {
            if (guarded)
                start_image_gen_or_edit(guarded, model_id, prompt, ratio, source, reference_images);
        });
    return request;
}

void api_proxy::start_image_gen_or_edit(handle* request, const QString& model_id, const QString& prompt,
    const std::optional<aspect_ratio>& ratio, const std::optional<image_source>& source,
    const QList<relay_image>& reference_images)
{
    if (!initialized) {
        mark_error_with_default_description(request, not_initialized);
        return;
    }
    // Looked up again by id, because the catalogue may have been replaced since the request was
    // made. An id that is gone by now yields a default-constructed model here.
    const ai_model_info model = model_infos.value(model_id);
    if (model.model_type != ai_model_type::image) {
        mark_error_with_default_description(request, model_wrong_type);
        return;
    }
    if (prompt.isEmpty()) {
        mark_error_with_default_description(request, prompt_empty);
        return;
    }
    QVariantMap body{{"prompt", prompt}};
    if (!add_ratio(request, model, ratio, body))
        return;
    // Each of these steps marks its own error before it returns false, so nothing more is to be
    // done here than to stop.
    if (source && !add_source(request, model, *source, body))
        return;
    if (!add_references(request, model, reference_images, source.has_value(), body))
        return;
    post_to_model(request, model_id, body, &api_proxy::handle_gen_or_edit_response);
}

bool api_proxy::add_ratio(handle* request, const ai_model_info& model, const std::optional<aspect_ratio>& ratio,
                          QVariantMap& body) const
{
    if (!ratio)
        return true;
    // The match is on both numbers, not on the proportion: with 16:9 in the table, 32:18 is
    // refused.
    if (!model.create_ratios.contains(*ratio)) {
        const QString text = get_api_error_description(aspect_ratio_unsupported, QString(), true)
                                 .arg(QStringLiteral("%1:%2").arg(ratio->w).arg(ratio->h));
        request->mark_error(aspect_ratio_unsupported, text);
        return false;
    }
    body.insert("aspect_ratio", QVariantMap{{"w", ratio->w}, {"h", ratio->h}});
    return true;
}

bool api_proxy::add_source(handle* request, const ai_model_info& model, const image_source& source,
                           QVariantMap& body) const
{
    const QString label = tr("Main Image");
    std::optional<QString> encoded;
    // A relay_image is checked here and then encoded; a path goes to encode_file_source, which
    // does its own check.
    if (const auto* image = std::get_if<relay_image>(&source)) {
        if (!check_image_constraints(request, *image, model, label))
            return false;
        encoded = encode_image(request, *image, label, true);
    } else if (const auto* path = std::get_if<QString>(&source)) {
        encoded = encode_file_source(request, model, *path, label);
    } else {
        // Reached only if image_source gains another alternative or holds no value. encoded stays
        // empty, so the test below ends the request.
        qCCritical(thirdparty_log, "Unhandled variant index: %zu", source.index());
        mark_error_with_default_description(request, type_not_implemented);
    }
    // An empty result means that the error is already marked; marking it again would overwrite its
    // code and text.
    if (!encoded)
        return false;
    body.insert("base_image", *encoded);
    return true;
}

std::optional<QString> api_proxy::encode_file_source(handle* request, const ai_model_info& model, const QString& path,
                                                     const QString& label) const
{
    // The decoded file only serves the size check; its own bytes are sent.
    if (!check_image_constraints(request, load_relay_image_file(path), model, label))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(thirdparty_log, "Failed to open %s for reading: %s (%d)", qUtf8Printable(path),
            qUtf8Printable(file.errorString()), int(file.error()));
        mark_error_with_default_description(request, image_file_error);
        return std::nullopt;
    }
    // Catches a file without content before reading. The test after readAll then catches a read
    // that yields nothing although bytes were expected.
    if (file.bytesAvailable() <= 0) {
        qCWarning(thirdparty_log, "Can't read image from %s: File is empty.", qUtf8Printable(path));
        mark_error_with_default_description(request, image_file_error);
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) {
        qCWarning(thirdparty_log, "Failed to read data from %s: %s (%d)", qUtf8Printable(path),
            qUtf8Printable(file.errorString()), int(file.error()));
        mark_error_with_default_description(request, image_file_error);
        return std::nullopt;
    }
    const QFileInfo info(path);
    // For "cat.v2.png" the name ends in "_from_disk_cat.v2" and the extension is "png", as
    // completeBaseName stops at the last dot.
    save_debug_data(request, bytes, label + QStringLiteral("_from_disk_") + info.completeBaseName(), info.suffix());
    return QString::fromLatin1(bytes.toBase64());
}

bool api_proxy::add_references(handle* request, const ai_model_info& model, const QList<relay_image>& references,
                               bool has_source, QVariantMap& body) const
{
    // A generation may carry one reference more than the limit: the main
    // image and the references together never exceed limit + 1.
    const qsizetype allowed = qsizetype(model.reference_image_limit) + (has_source ? 0 : 1);
    // With a limit of 3, an edit may bring 3 references and a generation 4, so both send at most 4
    // images.
    if (references.size() > allowed) {
        const QString text = get_api_error_description(too_many_references, QString(), true)
                                 .arg(model.reference_image_limit)
                                 .arg(references.size());
        request->mark_error(too_many_references, text);
        return false;
    }
    QStringList encoded;
    for (qsizetype i = 0; i < references.size(); ++i) {
        // Labels count from 1, so an error about the first list entry names "Reference Image 1".
        const QString label = tr("Reference Image %1").arg(i + 1);
        if (!check_image_constraints(request, references.at(i), model, label))
            return false;
        const auto text = encode_image(request, references.at(i), label, false);
        if (!text)
            return false;
        encoded.append(*text);
    }
    // The key is left out when there are no references. The list enters the body only after every
    // image has passed, as one bad reference fails the whole request.
    if (!encoded.isEmpty())
        body.insert("reference_images", encoded);
    return true;
}

// Tests the smallest size, then the edge length, then the pixel count, and reports only the first
// rule broken. The limits themselves are allowed values. With an edge limit of 4096 and a pixel
// limit of 8,000,000, an image of 4096 x 2160 passes the edge test and fails the last one with
// "8.85" against "8.00".
bool api_proxy::check_image_constraints(handle* request, const relay_image& image, const ai_model_info& model,
                                        const QString& label) const
{
    const QSize size = relay_image_size(image);
    const int w = size.width();
    const int h = size.height();
    // Returns false so that a test can mark the error and leave in one statement. The label goes
    // in front after the placeholders are filled, so a percent sign in it is not taken for one.
    auto fail = [&](ApiError code, const QString& description) {
        request->mark_error(code, label + QStringLiteral(": ") + description);
        return false;
    };
    auto description = [&](ApiError code) { return get_api_error_description(code, QString(), true); };
    if (w < model.input_width_min || h < model.input_height_min)
        return fail(image_too_small, description(image_too_small).arg(w).arg(h).arg(model.input_width_min)
                                         .arg(model.input_height_min));
    if (w > model.edge_length_limit || h > model.edge_length_limit)
        return fail(image_edge_too_big, description(image_edge_too_big).arg(w).arg(h).arg(model.edge_length_limit)
                                            .arg(model.edge_length_limit));
    // Widened before multiplying: 50000 x 50000 is 2,500,000,000, more than a 32-bit int holds.
    const qint64 pixels = qint64(w) * qint64(h);
    if (pixels > qint64(model.pixel_count_limit))
        return fail(image_too_many_pixels,
            description(image_too_many_pixels).arg(megapixels(pixels), megapixels(model.pixel_count_limit)));
    return true;
}

std::optional<QString> api_proxy::encode_image(handle* request, const relay_image& image, const QString& label,
                                               bool base_image) const
{
    return encode_image_base64(request, image, label, base_image);
}

// The output image's bytes and what they decode to.
struct api_proxy::output_decode {
    // Empty when the text decodes to nothing; format and decoded then keep their initial state.
    QByteArray bytes;
    image_transport::detected_format format;
    image_transport::decoded_image decoded;
};

void api_proxy::take_output_image(handle* request, network_request::Reply* reply, const QJsonObject& data)
{
    const QJsonArray images = data.value("images").toArray();
    if (images.isEmpty()) {
        mark_error_with_default_description(request, relay_no_image);
        complete_request(reply, request);
        return;
    }
    // A large picture takes the GUI thread tens of milliseconds to decode.
    // The handle may go meanwhile (its caller deletes it, the client goes):
    // the result is then dropped.
    const QByteArray text = images.first().toString().toUtf8();
    // The text has been copied out, so the reply is no longer needed. This is why the handle is
    // later completed through complete_handle and not complete_request, which would need the
    // reply.
    reply->deleteLater();
    // The first function works on its own copy of the text and touches neither the service nor the
    // handle. Only the second one uses the handle, after checking that it still exists.
    decode_off_gui_thread(this, [text] {
        output_decode output;
        output.bytes = QByteArray::fromBase64(text);
        if (!output.bytes.isEmpty()) {
            output.format = image_transport::detect_format(output.bytes);
            output.decoded = image_transport::decode(output.bytes, output.format);
        }
        return output;
    }, [this, guarded = QPointer<handle>(request)](output_decode output) {
        if (!guarded)
            return;
        finish_output_image(guarded, std::move(output));
        complete_handle(guarded);
    });
}

void api_proxy::finish_output_image(handle* request, output_decode output) const
{
    const QString label = tr("Output Image");
    // An output with no bytes in it is a failure, never an empty success.
    if (output.bytes.isEmpty()) {
        mark_decode_error(request, label);
        return;
    }
    // Saved before the loaded test, so data that fails to decode is written to the debug directory
    // as well.
    save_debug_data(request, output.bytes, label, output.format.extension);
    if (!output.decoded.loaded) {
        mark_decode_error(request, label);
        qCWarning(relaygate_common, "FreeImage failed to load image data");
        return;
    }
    // The results are set before the caller runs complete_handle, so a receiver of finished finds
    // them in place.
    request->result_image = std::move(output.decoded.image);
    if (request->error == no_error)
        request->result_image_data = std::move(output.bytes);
}

void api_proxy::handle_gen_or_edit_response(handle* request, network_request::Reply* reply, QNetworkReply* raw_reply)
{
    QJsonObject object;
    const reply_outcome outcome = check_model_reply(request, reply, raw_reply, relay_reply_fields::image_reply(), object);
    // The request is under way again: reply and handle are still in use and must be neither
    // completed nor deleted.
    if (outcome == reply_outcome::resent)
        return;
    if (outcome == reply_outcome::succeeded) {
        take_output_image(request, reply, object.value("data").toObject()); // completes the request once decoded
        return;
    }
    // Reached only on failure, with the error already marked. This frees the reply, and the handle
    // too if nobody listens or it was cancelled.
    complete_request(reply, request);
}

} // namespace vel::api_proxy
