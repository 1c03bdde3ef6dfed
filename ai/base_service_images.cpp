#include "base_service.h"

#include "image_transport.h"
#include "relay_log.h"

#include "vel/image/image_unified_freeimage.h"

#include <FreeImage.h>

namespace vel::api_proxy {

namespace {

using image = vel::image_unified<vel::image_freeimage>;

// Frees the decoded bitmap on every path.
struct bitmap_owner {
    FIBITMAP* bitmap = nullptr;
    ~bitmap_owner()
    {
        if (bitmap)
            FreeImage_Unload(bitmap);
    }
};

// A 32-bit top-down image of the bitmap's rows; empty for other depths than 24 and 32.
std::optional<image> to_top_down_argb(FIBITMAP* bitmap)
{
    const int bpp = int(FreeImage_GetBPP(bitmap));
    if (bpp != 24 && bpp != 32) {
        qCWarning(relaygate_common, "Unsupported BPP value: %d", bpp);
        return std::nullopt;
    }
    const int width = int(FreeImage_GetWidth(bitmap));
    const int height = int(FreeImage_GetHeight(bitmap));
    vel::image_freeimage pixels(width, height, true);
    const int step = bpp / 8;
    for (int y = 0; y < height; ++y) {
        const unsigned char* from = FreeImage_GetScanLine(bitmap, height - 1 - y);
        unsigned char* to = pixels.data_row(y);
        for (int x = 0; x < width; ++x, from += step, to += 4) {
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = bpp == 32 ? from[3] : 255;
        }
    }
    return image(std::move(pixels));
}

} // namespace

std::optional<QByteArray> base_service::encode_image_binary(base_handle* handle, const image& source,
                                                            const QString& name, bool base_image) const
{
    std::optional<QByteArray> bytes;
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
    save_debug_data(handle, data, name, format.extension);
    const bitmap_owner loaded{image_transport::load_bitmap(data, format)};
    if (!loaded.bitmap) {
        mark_decode_error(handle, name);
        qCWarning(relaygate_common, "FreeImage failed to load image data");
        return std::nullopt;
    }
    return to_top_down_argb(loaded.bitmap);
}

void base_service::mark_decode_error(base_handle* handle, const QString& name) const
{
    handle->mark_error(image_decode_failed,
        name + QStringLiteral(": ") + get_api_error_description(image_decode_failed, QString(), true));
}

} // namespace vel::api_proxy
