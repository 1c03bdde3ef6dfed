/*
 * Turns images into JPEG bytes or Base64 text for request bodies, and image bytes from replies
 * back into images. The Base64 methods convert only the text and leave the rest to their binary
 * counterparts, so an encoding failure is marked in one place. Pixel and codec work happens in
 * image_transport, which knows no handle; the methods here add the error mark, the log line and
 * the debug dump.
 */
#include "base_service.h"

#include "image_transport.h"
#include "relay_log.h"

#include "vel/image/image_unified_freeimage.h"

#include <FreeImage.h>

namespace vel::api_proxy {

namespace {

using image = vel::image_unified<vel::image_freeimage>;

} // namespace

std::optional<QByteArray> base_service::encode_image_binary(base_handle* handle, const image& source,
                                                            const QString& name, bool base_image) const
{
    std::optional<QByteArray> bytes;
    // Only 32-bit pixels have an alpha byte to compose. A null bitmap takes the other branch,
    // where encode_jpeg answers it with an empty result.
    if (source.bitmap && FreeImage_GetBPP(source.bitmap) == 32) {
        image composed = source;
        for (int y = 0; y < composed.height(); ++y)
            image_transport::compose_row_over_white(composed.data_row(y), composed.width());
        bytes = image_transport::encode_jpeg(composed.bitmap, base_image);
    } else {
        bytes = image_transport::encode_jpeg(source.bitmap, base_image);
    }
    if (!bytes) {
        qCWarning(relaygate_common, "FreeImage failed so save image data");
        handle->mark_error(image_encode_failed,
            name + QStringLiteral(": ") + get_api_error_description(image_encode_failed, QString(), true));
        return std::nullopt;
    }
    save_debug_data(handle, *bytes, name, QStringLiteral("jpg"));
    return bytes;
}

std::optional<QString> base_service::encode_image_base64(base_handle* handle, const image& source,
                                                         const QString& name, bool base_image) const
{
    const auto bytes = encode_image_binary(handle, source, name, base_image);
    if (!bytes)
        return std::nullopt;
    // Base64 is pure ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(bytes->toBase64());
}

std::optional<image> base_service::decode_image_base64(base_handle* handle, const QByteArray& data,
                                                       const QString& name) const
{
    if (data.isEmpty()) {
        qCWarning(relaygate_common, "Encoded data is empty");
        mark_decode_error(handle, name);
        return std::nullopt;
    }
    // fromBase64 skips characters outside the alphabet by default, so damaged text can still give
    // bytes; the image decoder then has to reject them.
    const QByteArray bytes = QByteArray::fromBase64(data);
    if (bytes.isEmpty()) {
        qCWarning(relaygate_common, "Failed to decode base64");
        return std::nullopt;
    }
    return decode_image_binary(handle, bytes, name);
}

std::optional<image> base_service::decode_image_binary(base_handle* handle, const QByteArray& data,
                                                       const QString& name) const
{
    if (data.isEmpty()) {
        qCWarning(relaygate_common, "Binary data is empty");
        mark_decode_error(handle, name);
        return std::nullopt;
    }
    const auto format = image_transport::detect_format(data);
    // Dumped before decoding, so that bytes which fail to load can still be inspected.
    save_debug_data(handle, data, name, format.extension);
    image_transport::decoded_image decoded = image_transport::decode(data, format);
    if (!decoded.loaded) {
        mark_decode_error(handle, name);
        qCWarning(relaygate_common, "FreeImage failed to load image data");
        return std::nullopt;
    }
    // The image may be empty here although loading succeeded, with no error marked on the handle.
    // Callers must test the result itself and not only the handle's error.
    return std::move(decoded.image);
}

void base_service::mark_decode_error(base_handle* handle, const QString& name) const
{
    handle->mark_error(image_decode_failed,
        name + QStringLiteral(": ") + get_api_error_description(image_decode_failed, QString(), true));
}

} // namespace vel::api_proxy
