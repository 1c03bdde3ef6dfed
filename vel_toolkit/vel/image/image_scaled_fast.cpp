#include "image_unified_crossbreed.h"
#include "image_unified_freeimage.h"

#include "freeimage_pixel_memory.h"
#include "image_threaded_process.h"
#include "scaled_result.h"
#include "vel/core/toolkit_assert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vel {

namespace {

using index_table = std::vector<std::uint32_t>;

// The FreeImage storage's sample of result index i out of `target`, from a
// source of `size`: 22.10 fixed point, 1.5 source pixels right of and below
// the scaled position, clamped.
index_table freeimage_samples(int size, int target)
{
    const std::int64_t k = std::int64_t(size) * 1024 / target;
    index_table samples(static_cast<std::size_t>(target));
    for (int i = 0; i < target; ++i)
        samples[std::size_t(i)] = std::uint32_t(std::min<std::int64_t>((k * i + 1536) / 1024, size - 1));
    return samples;
}

// Where a whole picture's pixel i lies in its decode at 1/factor, whose pixel
// j holds the block of pixels factor * j .. factor * j + factor - 1 of the
// stored picture. An axis the upright turn mirrored counts its blocks from
// the far edge, where the stored picture's first block now lies.
std::uint32_t reduced_index(std::uint32_t i, int factor, int whole, int reduced, bool mirrored)
{
    const std::int64_t block = mirrored ? reduced - 1 - (std::int64_t(whole) - 1 - i) / factor : i / factor;
    return std::uint32_t(std::clamp<std::int64_t>(block, 0, reduced - 1));
}

// Rows ahead of the one being copied whose sampled cache lines are asked for:
// a source row spans several pages, where the hardware's own prefetch stops.
constexpr int rows_ahead = 2;

// The sampled columns of a source row, asked for ahead of their use. Dense
// samples (at most one cache line apart on average) take every line they span.
class row_prefetch
{
public:
    row_prefetch(const std::uint32_t* column, int tw) : column(column), tw(tw)
    {
        first = std::min(column[0], column[tw - 1]);
        last = std::max(column[0], column[tw - 1]);
        dense = (std::int64_t(last) - first + 1) * 4 <= std::int64_t(tw) * line;
    }

    void fetch(const unsigned char* row) const
    {
        if (dense) {
            const unsigned char* end = row + std::size_t(last) * 4;
            for (const unsigned char* p = row + std::size_t(first) * 4; p <= end; p += line)
                __builtin_prefetch(p);
            __builtin_prefetch(end);
        } else {
            for (int x = 0; x < tw; ++x)
                __builtin_prefetch(row + std::size_t(column[x]) * 4);
        }
    }

private:
    static constexpr int line = 64;
    const std::uint32_t* column;
    int tw;
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool dense = true;
};

// Result rows first .. end - 1 from source rows row[y], each pixel x from
// source column column[x].
void copy_sampled_rows(const unsigned char* src, std::ptrdiff_t src_pitch, unsigned char* dst, std::ptrdiff_t dst_pitch,
                       const std::uint32_t* column, int tw, const std::uint32_t* row, int first, int end)
{
    const row_prefetch prefetch(column, tw);
    for (int y = first; y < std::min(first + rows_ahead, end); ++y)
        prefetch.fetch(src + std::ptrdiff_t(row[y]) * src_pitch);
    for (int y = first; y < end; ++y) {
        if (y + rows_ahead < end)
            prefetch.fetch(src + std::ptrdiff_t(row[y + rows_ahead]) * src_pitch);
        const auto* in = reinterpret_cast<const std::uint32_t*>(src + std::ptrdiff_t(row[y]) * src_pitch);
        auto* out = reinterpret_cast<std::uint32_t*>(dst + std::ptrdiff_t(y) * dst_pitch);
        for (int x = 0; x < tw; ++x)
            out[x] = in[column[x]];
    }
}

// What one result pixel costs its band: its own four bytes and its share of
// the source row it is taken from.
int bytes_per_result_pixel(int sw, int tw)
{
    return 4 + int(std::min<std::int64_t>(std::int64_t(sw) * 4 / std::max(tw, 1), 64));
}

// Every result pixel (x, y) is the source pixel (columns[x], rows[y]); whole
// rows in bands.
void copy_samples(const image_unified<image_freeimage>& source, image_unified<image_freeimage>& result,
                  const index_table& columns, const index_table& rows)
{
    const std::uint32_t* column = columns.data();
    const std::uint32_t* row = rows.data();
    const unsigned char* src = source.data_row(0);
    const std::ptrdiff_t src_pitch = source.bytes_per_line();
    const int tw = result.width();
    image_threaded_process(result, [=](image_unified<image_freeimage>&, unified_pixel_iterator begin,
                                       unified_pixel_iterator end, unsigned) {
        const std::ptrdiff_t pitch = std::ptrdiff_t(begin.width) * 4;
        copy_sampled_rows(src, src_pitch, begin.first, pitch, column, tw, row, int((begin.ptr - begin.first) / pitch),
                          int((end.ptr - begin.first) / pitch));
    }, bytes_per_result_pixel(source.width(), tw));
}

// The result's pixels: kept when `into` already has that size in 32 bits.
void prepare_result(const image_unified<image_freeimage>& source, image_unified<image_freeimage>& into, int tw, int th)
{
    const bool kept = into.bitmap && into.bitmap != source.bitmap && into.width() == tw && into.height() == th
        && into.bytes_per_pixel() == 4;
    if (!kept) {
        into = image_unified<image_freeimage>();
        into.bitmap = freeimage_pixel_memory::allocate_uncleared(tw, th); // the bands write every pixel
    }
    into.copy_impl_details(source);
    into.copy_file_info(source);
}

} // namespace

image_unified<image_freeimage> image_unified<image_freeimage>::scaled_fast(int w, int h) const
{
    return fresh_scaled(*this, &image_unified::scaled_fast_into, w, h);
}

void image_unified<image_freeimage>::scaled_fast_into(image_unified& into, int w, int h) const
{
    if (&into == this) {
        into = scaled_fast(w, h);
        return;
    }
    const int sw = width();
    const int sh = height();
    if (sw <= 2 || sh <= 2) {
        into = *this;
        return;
    }
    toolkit_assert(bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bpp_==4");
    const int tw = w < 1 ? 10 : w;
    const int th = h < 1 ? 10 : h;
    prepare_result(*this, into, tw, th);
    if (into.bitmap)
        copy_samples(*this, into, freeimage_samples(sw, tw), freeimage_samples(sh, th));
}

image_unified<image_freeimage> image_unified<image_freeimage>::scaled_fast_from_reduced(const box_load& loaded, int w,
                                                                                       int h) const
{
    const QSize whole = loaded.whole;
    const int factor = loaded.reduction;
    if (factor <= 1 || whole.width() <= 2 || whole.height() <= 2 || width() < 1 || height() < 1)
        return scaled_fast(w, h);
    toolkit_assert(bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bpp_==4");
    const int tw = w < 1 ? 10 : w;
    const int th = h < 1 ? 10 : h;
    image_unified result;
    prepare_result(*this, result, tw, th);
    if (!result.bitmap)
        return result;
    index_table columns = freeimage_samples(whole.width(), tw);
    for (std::uint32_t& c : columns)
        c = reduced_index(c, factor, whole.width(), width(), loaded.mirrored.testFlag(Qt::Horizontal));
    index_table rows = freeimage_samples(whole.height(), th);
    for (std::uint32_t& r : rows)
        r = reduced_index(r, factor, whole.height(), height(), loaded.mirrored.testFlag(Qt::Vertical));
    copy_samples(*this, result, columns, rows);
    return result;
}

image_unified<image_crossbreed> image_unified<image_crossbreed>::scaled_fast(int w, int h) const
{
    return fresh_scaled(*this, &image_unified::scaled_fast_into, w, h);
}

void image_unified<image_crossbreed>::scaled_fast_into(image_unified& into, int w, int h) const
{
    if (&into == this) {
        into = scaled_fast(w, h);
        return;
    }
    const int sw = width();
    const int sh = height();
    if (sw < 1 || sh < 1) {
        into = *this;
        return;
    }
    const int tw = w < 2 ? 1 : w;
    const int th = h < 2 ? 1 : h;
    if (into.size() != QSize(tw, th) || into.format() != QImage::Format_ARGB32 || into.isNull())
        into = image_unified(tw, th, false);
    into.copy_file_info(*this);
    if (into.isNull())
        return;
    const QImage source = depth() == 32 ? QImage(*this) : convertToFormat(QImage::Format_ARGB32);
    const uchar* src = source.constBits();
    const qsizetype src_line = source.bytesPerLine();
    uchar* dst = into.data_ptr();
    const qsizetype dst_line = into.bytesPerLine();
    const float fx = float(sw) / float(tw);
    const float fy = float(sh) / float(th);
    index_table columns(static_cast<std::size_t>(tw));
    for (int x = 0; x < tw; ++x)
        columns[std::size_t(x)] = std::uint32_t(std::clamp(int(fx * float(x)), 0, sw - 1));
    index_table rows(static_cast<std::size_t>(th));
    for (int y = 0; y < th; ++y)
        rows[std::size_t(y)] = std::uint32_t(std::clamp(int(fy * float(y)), 0, sh - 1));
    const std::uint32_t* column = columns.data();
    const std::uint32_t* row = rows.data();
    image_threaded_process(into, QRect(0, 0, tw, th), [=](image_unified&, const QRect& band) {
        copy_sampled_rows(src, src_line, dst, dst_line, column, tw, row, band.top(), band.bottom() + 1);
    }, false, bytes_per_result_pixel(sw, tw));
}

} // namespace vel
