#include "image_unified_crossbreed.h"
#include "image_unified_freeimage.h"

#include "freeimage_pixel_memory.h"
#include "image_threaded_process.h"
#include "vel/core/toolkit_assert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vel {

image_unified<image_freeimage> image_unified<image_freeimage>::scaled_fast(int w, int h) const
{
    const int sw = width();
    const int sh = height();
    if (sw <= 2 || sh <= 2)
        return *this;
    toolkit_assert(bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bpp_==4");
    const int tw = w < 1 ? 10 : w;
    const int th = h < 1 ? 10 : h;
    image_unified result;
    result.bitmap = freeimage_pixel_memory::allocate_uncleared(tw, th); // the bands below write every pixel
    result.copy_impl_details(*this);
    result.copy_file_info(*this);
    if (!result.bitmap)
        return result;
    // 22.10 fixed point; the sample sits 1.5 source pixels right of and below the scaled position.
    const std::int64_t kx = std::int64_t(sw) * 1024 / tw;
    const std::int64_t ky = std::int64_t(sh) * 1024 / th;
    const image_unified* source = this;
    // The source column of each result column, worked out once.
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(tw));
    for (int x = 0; x < tw; ++x)
        columns[std::size_t(x)] = std::uint32_t(std::min<std::int64_t>((kx * x + 1536) / 1024, sw - 1));
    const std::uint32_t* column = columns.data();
    image_threaded_process(result, [=](image_unified&, unified_pixel_iterator begin, unified_pixel_iterator end, unsigned) {
        // Whole rows: each takes one source row and the column table.
        const std::ptrdiff_t pitch = std::ptrdiff_t(begin.width) * 4;
        for (unsigned char* p = begin.ptr; p < end.ptr; p += pitch) {
            const std::int64_t y = (p - begin.first) / pitch;
            const int sy = int(std::min<std::int64_t>((ky * y + 1536) / 1024, sh - 1));
            const auto* in = reinterpret_cast<const std::uint32_t*>(source->data_row(sy));
            auto* out = reinterpret_cast<std::uint32_t*>(p);
            for (int x = 0; x < tw; ++x)
                out[x] = in[column[x]];
        }
    });
    return result;
}

image_unified<image_crossbreed> image_unified<image_crossbreed>::scaled_fast(int w, int h) const
{
    const int sw = width();
    const int sh = height();
    if (sw < 1 || sh < 1)
        return *this;
    const int tw = w < 2 ? 1 : w;
    const int th = h < 2 ? 1 : h;
    image_unified result(tw, th, false);
    result.copy_file_info(*this);
    if (result.isNull())
        return result;
    const QImage source = depth() == 32 ? QImage(*this) : convertToFormat(QImage::Format_ARGB32);
    const uchar* src = source.constBits();
    const qsizetype src_line = source.bytesPerLine();
    uchar* dst = result.data_ptr();
    const qsizetype dst_line = result.bytesPerLine();
    const float fx = float(sw) / float(tw);
    const float fy = float(sh) / float(th);
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(tw));
    for (int x = 0; x < tw; ++x)
        columns[std::size_t(x)] = std::uint32_t(std::clamp(int(fx * float(x)), 0, sw - 1));
    const std::uint32_t* column = columns.data();
    image_threaded_process(result, QRect(0, 0, tw, th), [=](image_unified&, const QRect& band) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            const int sy = std::clamp(int(fy * float(y)), 0, sh - 1);
            const auto* in = reinterpret_cast<const std::uint32_t*>(src + sy * src_line);
            auto* out = reinterpret_cast<std::uint32_t*>(dst + y * dst_line);
            for (int x = 0; x < tw; ++x)
                out[x] = in[column[x]];
        }
    }, false);
    return result;
}

} // namespace vel
