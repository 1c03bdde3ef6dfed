/*
 * Adds error marking, logging and debug copies to the plain image conversions. Each failure
 * returns an empty optional and leaves an error on the request, with the label in front of its
 * text, so callers only need to stop.
 */
#include "relay_image_codec.h"

#include "relay_log.h"

namespace vel::api_proxy {

std::optional<QString> encode_relay_image_base64(const base_service& service, base_handle* request,
                                                 const relay_image& image, const QString& label, bool base_image)
{
    Q_UNUSED(base_image)
    const auto bytes = encode_relay_image_jpeg(image);
    if (!bytes) {
        qCWarning(relaygate_common, "FreeImage failed so save image data");
        request->mark_error(image_encode_failed,
            label + QStringLiteral(": ") + service.get_api_error_description(image_encode_failed, QString(), true));
        return std::nullopt;
    }
    service.save_debug_data(request, *bytes, label, QStringLiteral("jpg"));
    // Base64 is pure ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(bytes->toBase64());
}

void mark_undecodable(const base_service& service, base_handle* request, const QString& label)
{
    // With the label "thumbnail" the text starts with "thumbnail: ".
    request->mark_error(image_decode_failed,
        label + QStringLiteral(": ") + service.get_api_error_description(image_decode_failed, QString(), true));
}

std::optional<relay_image> decode_relay_image_bytes(const base_service& service, base_handle* request,
                                                    const QByteArray& bytes, const QString& label)
{
    // Returns before the debug copy, so there is no attempt to save an empty one.
    if (bytes.isEmpty()) {
        qCWarning(relaygate_common, "Binary data is empty");
        mark_undecodable(service, request, label);
        return std::nullopt;
    }
    // Comes before decoding, so bytes that fail to decode are passed on for debugging too.
    service.save_debug_data(request, bytes, label, QStringLiteral("bin"));
    auto image = decode_relay_image(bytes);
    if (!image) {
        mark_undecodable(service, request, label);
        qCWarning(relaygate_common, "FreeImage failed to load image data");
    }
    return image;
}

} // namespace vel::api_proxy
