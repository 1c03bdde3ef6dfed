#pragma once

#include <FreeImage.h>

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vel {

class image_header_bytes;

// What a decoder of the image library builds for a file, read from the file's
// own structure for the formats whose decoders cannot stop after the header.
struct announced_image
{
    announced_image() = default;
    announced_image(qint64 w, qint64 h, FREE_IMAGE_TYPE t = FIT_BITMAP, unsigned bits = 32, double extra = 0)
        : width(w), height(h), type(t), bits_per_pixel(bits), decoder_bytes_per_pixel(extra)
    {
    }

    qint64 width = 0;
    qint64 height = 0;
    FREE_IMAGE_TYPE type = FIT_BITMAP;
    unsigned bits_per_pixel = 32;
    // Buffers of the decoder's own beside the bitmap, per pixel.
    double decoder_bytes_per_pixel = 0;
    // Why the file must not be decoded whatever its size; empty when it may.
    QString damage;
};

// The largest picture the decoder of `fif` would build from these bytes:
// every frame of a GIF, the embedded images of an MNG, the code stream of a
// JPEG 2000 file, the header of SGI, DDS, IFF and Koala files. Nullopt
// when the format has no reader here or its structure cannot be read.
std::optional<announced_image> announced_image_size(FREE_IMAGE_FORMAT fif, const image_header_bytes& bytes);

} // namespace vel
