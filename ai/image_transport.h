#pragma once

#include "relay_image.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct FIBITMAP;

namespace vel::api_proxy::image_transport {

// FreeImage JPEG save flags: quality 85 with 4:2:2 chroma subsampling for the
// base image of a request, 4:1:1 for reference images.
constexpr int jpeg_flags(bool base_image)
{
    return base_image ? 0x8055 : 0x1055;
}

// One blue, green, red, alpha pixel composed over opaque white, so that no
// transparency reaches the relay.
void compose_over_white(unsigned char* bgra);
void compose_row_over_white(unsigned char* bgra_row, int width);

// JPEG bytes of a bitmap whose scan lines run top-down; a 32-bit bitmap must
// already be composed over white. Empty when FreeImage fails.
std::optional<QByteArray> encode_jpeg(FIBITMAP* top_down, bool base_image);

// What the bytes hold, as FreeImage detects it, and the debug-dump extension.
struct detected_format {
    int format = -1; // FREE_IMAGE_FORMAT; -1 unknown
    int load_flags = 0;
    QString extension;
};
detected_format detect_format(const QByteArray& data);

// The decoded bitmap (bottom-up, as FreeImage loads it); null on failure.
// The caller frees it.
FIBITMAP* load_bitmap(const QByteArray& data, const detected_format& format);

// What image bytes of a reply decode to. Touches no client, so any thread may
// decode.
struct decoded_image {
    bool loaded = false;              // FreeImage read the bytes
    std::optional<relay_image> image; // 32-bit top-down; empty for depths other than 24 and 32
};
decoded_image decode(const QByteArray& data, const detected_format& format);

} // namespace vel::api_proxy::image_transport
