/*
 * Answers, before a full decode, whether a format is accepted, how many pixels are allowed and how
 * many a header announces.
 */
#include "outside_image_guard.h"

#include "image_freeimage.h"

#include <QSettings>

namespace vel {

bool is_accepted_outside_format(FREE_IMAGE_FORMAT fif)
{
    return fif == FIF_JPEG || fif == FIF_PNG || fif == FIF_WEBP || fif == FIF_TIFF;
}

qint64 outside_image_pixel_cap()
{
    const double megapixels = QSettings()
                                  .value(QLatin1String(image_freeimage::image_decode_max_megapixels_key),
                                         image_freeimage::default_decode_max_megapixels)
                                  .toDouble();
    // A setting of 1.5 gives 1500000 pixels.
    return qint64(megapixels * 1e6);
}

qint64 announced_pixel_count(FREE_IMAGE_FORMAT fif, FreeImageIO& io, qbytearray_stream& stream, int flags)
{
    const auto start = stream.position;
    FIBITMAP* header = FreeImage_LoadFromHandle(fif, &io, &stream, FIF_LOAD_NOPIXELS | flags);
    // Put back before the null check, so that a failed read also leaves the stream ready for the
    // full decode.
    stream.position = start;
    if (!header)
        return -1;
    // Widened before multiplying: 70000 * 70000 does not fit in 32 bits.
    const qint64 pixels = qint64(FreeImage_GetWidth(header)) * qint64(FreeImage_GetHeight(header));
    FreeImage_Unload(header);
    return pixels;
}

} // namespace vel
