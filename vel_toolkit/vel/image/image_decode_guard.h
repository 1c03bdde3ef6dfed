#pragma once

#include "qbytearray_io.h"

#include <FreeImage.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace vel {

// A header may announce any size, and a few hundred bytes can ask a decoder
// for gigabytes. These decide what is decoded at all, for image bytes from
// outside (network, clipboard, drops) and local files alike.

// JPEG, PNG, WebP and TIFF: the formats the program takes from outside.
bool is_accepted_outside_format(FREE_IMAGE_FORMAT fif);

// Largest pixel count decoded (setting "image_decode_max_megapixels").
qint64 outside_image_pixel_cap();

// Largest number of bytes one decode may allocate: an 8-bit RGB picture at the
// pixel cap together with its 32-bit working copy.
qint64 decode_byte_budget();

// Bytes a decode of this size and type allocates: the decoded bitmap and the
// working copy the loader makes of it.
qint64 decode_bytes_needed(qint64 width, qint64 height, FREE_IMAGE_TYPE type, unsigned bits_per_pixel);

// Why an image of this size and type may not be decoded; empty when it may.
// Some decoders keep buffers of their own beside the bitmap.
QString decode_size_refusal(qint64 width, qint64 height, FREE_IMAGE_TYPE type, unsigned bits_per_pixel,
                            double decoder_bytes_per_pixel = 0);

// The same for an image whose header was loaded without pixels; empty for a
// null header (the full decode then reports the damage).
QString header_size_refusal(FIBITMAP* header);

// Reads only the header of bytes in memory (and a TIFF's directories, which
// the image library cannot take in every layout); leaves the stream where it found it.
QString announced_size_refusal(FREE_IMAGE_FORMAT fif, FreeImageIO& io, qbytearray_stream& stream, int flags);

// Reads only the header of a file (its name as the file system's bytes), or
// for the formats whose decoders read everything at once, the sizes the file's
// structure announces (every frame of a GIF); refuses what cannot be sized.
QString file_size_refusal(FREE_IMAGE_FORMAT fif, const QString& path, int flags);

} // namespace vel
