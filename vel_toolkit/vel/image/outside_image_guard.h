#pragma once

#include "qbytearray_io.h"

#include <FreeImage.h>

#include <QtGlobal>

namespace vel {

// Image bytes from outside (network, clipboard, drops) may name any format and
// any size in their header. These decide what is decoded at all.

// JPEG, PNG, WebP and TIFF: the formats the program takes from outside.
bool is_accepted_outside_format(FREE_IMAGE_FORMAT fif);

// Largest pixel count decoded from outside bytes (setting "image_decode_max_megapixels").
qint64 outside_image_pixel_cap();

// Reads only the header; the pixel count it announces, or -1 when the header
// cannot be read (the full decode then reports the damage). Leaves the stream
// where it found it.
qint64 announced_pixel_count(FREE_IMAGE_FORMAT fif, FreeImageIO& io, qbytearray_stream& stream, int flags);

} // namespace vel
