/*
 * Builds, converts and assigns the FreeImage-backed image, handling its pixel storage and its file
 * information as two separate parts.
 */
#include "image_unified_freeimage.h"

#include "image_unified_crossbreed.h"

#include <cstring>

namespace vel {

image_unified<image_freeimage>::image_unified(int w, int h, bool fill_black)
    : image_freeimage(w, h, false)
{
    if (fill_black)
        fill(pixel_argb(0xFF000000u));
}

image_unified<image_freeimage>::image_unified(const image_unified<image_crossbreed>& src)
    : image_freeimage(src.width(), src.height(), false)
{
    // Copied before the checks, so the file information arrives even when there are no pixels to
    // copy.
    copy_file_info(src);
    if (!bitmap || src.isNull())
        return;
    // Only 32-bit rows have the bitmap's layout; each row is copied by its own length.
    const QImage argb = src.format() == QImage::Format_ARGB32 ? QImage(src) : src.convertToFormat(QImage::Format_ARGB32);
    // convertToFormat gives a null image when it fails; the new bitmap then keeps its size but
    // receives no pixels.
    if (argb.isNull())
        return;
    const std::size_t row_bytes = std::size_t(argb.width()) * 4;
    for (int y = 0; y < argb.height(); ++y)
        std::memcpy(data_row(y), argb.constScanLine(y), row_bytes);
}

image_unified<image_freeimage>& image_unified<image_freeimage>::operator=(const image_unified& other)
{
    if (this == &other)
        return *this;
    image_freeimage::operator=(other);
    copy_file_info(other);
    return *this;
}

image_unified<image_freeimage>& image_unified<image_freeimage>::operator=(image_unified&& other) noexcept
{
    if (this == &other)
        return *this;
    // The cast moves only the storage part, so other's tags are still there to be moved next.
    image_freeimage::operator=(std::move(static_cast<image_freeimage&>(other)));
    exif_tags = std::move(other.exif_tags);
    is_jpeg = other.is_jpeg;
    is_tiff = other.is_tiff;
    is_raw = other.is_raw;
    return *this;
}

} // namespace vel
