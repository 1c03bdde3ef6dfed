/*
 * Crops FreeImage images and multiplies Qt images by a colour, both in bands of rows handed to
 * image_threaded_process. Each operation makes a new image carrying the source's file information,
 * and returns it early when it got no pixels. A band writes only its own rows of the result, so
 * bands need no locking.
 */
#include "image_unified_crossbreed.h"
#include "image_unified_freeimage.h"

#include "image_threaded_process.h"
#include "policy_get_safe.h"
#include "vel/core/toolkit_assert.h"

#include <cstring>

namespace vel {

template<>
image_unified<image_freeimage> image_unified<image_freeimage>::copy<image_unified<image_freeimage>, policy_get_safe>(
    int x, int y, int w, int h, pixel_argb fill) const
{
    const int sw = width();
    const int sh = height();
    // A missing width becomes the full source width, not what remains after x: x 10 in a source
    // 100 wide spans 10 to 109. Height works alike.
    if (w < 1)
        w = sw;
    if (h < 1)
        h = sh;
    image_unified<image_freeimage> result(w, h, false);
    result.copy_impl_details(*this);
    result.copy_file_info(*this);
    if (!result.bitmap)
        return result;
    // Checked here, not inside a band, so a wrong pixel size fails on the caller's thread.
    if (QRect(x, y, w, h).intersects(QRect(0, 0, sw, sh)))
        toolkit_assert(bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bpp_==4");
    // Pointers, because the bands capture by value and must all write to the one result.
    const image_unified<image_freeimage>* source = this;
    image_unified<image_freeimage>* target = &result;
    // Plain row copies need four-byte pixels and no reads outside the source. The test is strict,
    // so a rectangle ending at the last column or row also goes pixel by pixel.
    const bool whole_rows = bytes_per_pixel() == 4 && x >= 0 && y >= 0 && x + w < sw && y + h < sh;
    if (whole_rows) {
        image_threaded_process<0>(QRect(0, 0, w, h), [=](const QRect& band) {
            for (int r = band.top(); r <= band.bottom(); ++r)
                std::memcpy(target->data_row(r), source->data_row(y + r) + std::size_t(x) * 4, std::size_t(w) * 4);
        }, false);
    } else {
        image_threaded_process<0>(QRect(0, 0, w, h), [=](const QRect& band) {
            for (int r = band.top(); r <= band.bottom(); ++r) {
                auto* out = reinterpret_cast<pixel_argb*>(target->data_row(r));
                for (int c = 0; c < w; ++c)
                    out[c] = policy_get_safe::get(*source, x + c, y + r, fill);
            }
        }, false);
    }
    return result;
}

image_unified<image_crossbreed> image_unified<image_crossbreed>::color_over(pixel_argb colour) const
{
    image_unified result(width(), height(), true);
    result.copy_file_info(*this);
    if (result.isNull() || isNull())
        return result;
    // A 32-bit image is shared rather than copied; source keeps the pixels alive while bands read
    // src.
    const QImage source = depth() == 32 ? QImage(*this) : convertToFormat(QImage::Format_ARGB32);
    const uchar* src = source.constBits();
    const qsizetype src_line = source.bytesPerLine();
    uchar* dst = result.data_ptr();
    const qsizetype dst_line = result.bytesPerLine();
    const int w = width();
    const unsigned kb = colour.b(), kg = colour.g(), kr = colour.r();
    image_threaded_process(result, QRect(0, 0, w, height()), [=](image_unified&, const QRect& band) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            const uchar* s = src + y * src_line;
            uchar* d = dst + y * dst_line;
            for (int x = 0; x < w; ++x, s += 4, d += 4) {
                // Integer division rounds down: 128 * 200 / 255 gives 100, and a factor of 255
                // changes nothing. The colour's own alpha is not used.
                d[0] = uchar(kb * s[0] / 255);
                d[1] = uchar(kg * s[1] / 255);
                d[2] = uchar(kr * s[2] / 255);
                d[3] = s[3];
            }
        }
    }, false);
    return result;
}

} // namespace vel
