/*
 * Converts between FreeImage bitmaps and the encoded bytes exchanged with the relay. Sending goes
 * through compose_row_over_white for 32-bit pixels and then encode_jpeg; receiving goes through
 * detect_format and then decode, which loads the bitmap and copies its rows. FreeImage keeps the
 * bottom row first while the client's images start at the top, so both directions reverse the row
 * order.
 */
#include "image_transport.h"

#include "relay_log.h"

#include "vel/image/image_freeimage.h"
#include "vel/image/image_decode_guard.h"
#include "vel/image/qbytearray_io.h"

#include <QSettings>

#include <FreeImage.h>

namespace vel::api_proxy::image_transport {

namespace {

// Frees a FreeImage bitmap on every path.
struct bitmap_guard {
    FIBITMAP* bitmap = nullptr;
    // Owns the bitmap, so a guard must not be copied: both copies would unload it.
    ~bitmap_guard()
    {
        if (bitmap)
            FreeImage_Unload(bitmap);
    }
};

// A header may announce any size: no decompression bombs past the loader's limits.
bool within_decode_limits(FREE_IMAGE_FORMAT fif, FreeImageIO& io, qbytearray_stream& stream, int flags)
{
    const QString refusal = announced_size_refusal(fif, io, stream, flags);
    if (refusal.isEmpty())
        return true;
    qCWarning(relaygate_common, "Refused image data (%s)", qUtf8Printable(refusal));
    return false;
}

} // namespace

void compose_over_white(unsigned char* bgra)
{
    const float a = bgra[3] / 255.0f;
    // With 8-bit alpha only 255 passes this test (254/255 is about 0.996), and only 0 falls below
    // 0.001 (1/255 is about 0.004).
    if (a > 0.999f)
        return;
    if (a < 0.001f) {
        bgra[0] = bgra[1] = bgra[2] = bgra[3] = 255;
        return;
    }
    const float o = a + (1 - a);
    // Example: alpha 128 gives a of about 0.502, so a channel of 100 becomes 50.2 + 127.0, cut to
    // 177.
    for (int i = 0; i < 3; ++i)
        bgra[i] = static_cast<unsigned char>((bgra[i] * a + (1 - a) * 255) * (1 / o));
    bgra[3] = static_cast<unsigned char>(o * 255);
}

void compose_row_over_white(unsigned char* bgra_row, int width)
{
    for (int x = 0; x < width; ++x)
        compose_over_white(bgra_row + 4 * x);
}

std::optional<QByteArray> encode_jpeg(FIBITMAP* top_down, bool base_image)
{
    if (!top_down)
        return std::nullopt;
    // The conversion makes a new bitmap, so the flip below leaves the caller's rows alone. It
    // drops alpha without blending.
    bitmap_guard rgb{FreeImage_ConvertTo24Bits(top_down)};
    if (!rgb.bitmap || !FreeImage_FlipVertical(rgb.bitmap))
        return std::nullopt;
    QByteArray bytes;
    qbytearray_stream stream{&bytes, 0};
    FreeImageIO io;
    setQByteArrayIO(&io, true);
    if (!FreeImage_SaveToHandle(FIF_JPEG, rgb.bitmap, &io, &stream, jpeg_flags(base_image)) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

detected_format detect_format(const QByteArray& data)
{
    QByteArray copy = data;
    qbytearray_stream stream{&copy, 0};
    FreeImageIO io;
    setQByteArrayIO(&io, false);
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileTypeFromHandle(&io, &stream, int(data.size()));
    if (format == FIF_PNG)
        return {format, 0, QStringLiteral("png")};
    if (format == FIF_JPEG)
        return {format, JPEG_ACCURATE, QStringLiteral("jpg")};
    return {format, 0, QStringLiteral("bin")};
}

FIBITMAP* load_bitmap(const QByteArray& data, const detected_format& format)
{
    const auto fif = FREE_IMAGE_FORMAT(format.format);
    // Formats not accepted from outside are refused before their decoder sees any bytes. An
    // unknown format has no name to log and fails silently.
    if (!is_accepted_outside_format(fif)) {
        if (fif != FIF_UNKNOWN)
            qCWarning(relaygate_common, "Refused image data of format %s", FreeImage_GetFormatFromFIF(fif));
        return nullptr;
    }
    QByteArray copy = data;
    qbytearray_stream stream{&copy, 0};
    FreeImageIO io;
    setQByteArrayIO(&io, false);
    if (!within_decode_limits(fif, io, stream, format.load_flags))
        return nullptr;
    // The size check may have moved the stream, and loading must start at the first byte.
    stream.position = 0;
    return FreeImage_LoadFromHandle(fif, &io, &stream, format.load_flags);
}

namespace {

// A 32-bit top-down image of the bitmap's rows; empty for other depths than 24 and 32.
std::optional<relay_image> to_top_down_argb(FIBITMAP* bitmap)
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
            // 24-bit pixels have no alpha byte and become opaque.
            to[3] = bpp == 32 ? from[3] : 255;
        }
    }
    return relay_image(std::move(pixels));
}

} // namespace

decoded_image decode(const QByteArray& data, const detected_format& format)
{
    const bitmap_guard loaded{load_bitmap(data, format)};
    if (!loaded.bitmap)
        return {};
    // loaded stays true even when the depth is unsupported and the image empty, which lets callers
    // tell that case from unreadable bytes. The guard frees the bitmap after its rows are copied.
    return {true, to_top_down_argb(loaded.bitmap)};
}

} // namespace vel::api_proxy::image_transport
