/*
 * Blurs a 32-bit image in place with a box of 2r + 1 pixels per direction, repeated for the given
 * number of iterations. The entry points choose the SSE2 or AVX2 kernels as a set of three
 * function pointers and hand it to run_blur. A blur in both directions runs the fused kernel on
 * bands of rows inside the image itself; a blur in one direction goes through a temporary image.
 * Pixel pointers are taken before the bands start, and each band has its own running sums.
 */
#include "blur_box.h"

#include "blur_box_kernels.h"
#include "vel/core/exception.h"
#include "image_out_of_memory.h"
#include "image_threaded_process.h"
#include "image_unified_crossbreed.h"
#include "simd_availability.h"
#include "vel/core/timer.h"
#include "vel/core/toolkit_assert.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace vel {

namespace {

// The kernels of one instruction set. The entry points fill it by position, so the order of the
// fields matters: rows and fused have the same role but not the same arguments.
struct blur_variant
{
    void (*rows)(const blur_kernels::view&, const blur_kernels::view&, int, int, int);
    void (*columns)(const blur_kernels::view&, const blur_kernels::view&, int, int, int, int*);
    void (*fused)(const blur_kernels::view&, int, int, int, const blur_kernels::halo&, unsigned char*, int*);
};

// 32-byte aligned storage for the widest vector loads.
struct aligned_ints
{
    // Eight spare ints are 32 bytes, and rounding the address up skips at most 31, so n ints
    // always fit behind data(). An address ending 16 bytes past a boundary skips 4 ints and leaves
    // 4 spare.
    explicit aligned_ints(std::size_t n) : storage(n + 8) {}
    int* data() { return reinterpret_cast<int*>((reinterpret_cast<std::uintptr_t>(storage.data()) + 31) & ~std::uintptr_t(31)); }
    std::vector<int> storage;
};

// Taken on the calling thread: the pixel pointer detaches a shared image.
blur_kernels::view view_of(image_unified<image_crossbreed>& image)
{
    // Braced initialisers run from left to right, so the pitch is read after any detach.
    return {image.data_ptr(), image.bytesPerLine(), image.width(), image.height()};
}

// Both passes at once, band by band: no image-sized temporary, each pixel
// read and written once. The rows around each band boundary are copied first,
// since the band on the other side overwrites them.
void run_fused(image_unified<image_crossbreed>& img, int r, const blur_variant& variant)
{
    const blur_kernels::view view = view_of(img);
    const int w = view.width;
    const int h = view.height;
    const std::size_t row_bytes = std::size_t(w) * 4;
    const int n = detail::band_count_for_work(0, h, std::int64_t(row_bytes) * 2);
    // The halo copies assume that band k starts at row k * b. With h = 100 and n = 3, b is 33 and
    // the inner boundaries lie at rows 33 and 66.
    const int b = h / n;
    // Boundary k (at row k * b) keeps rows k * b - r .. k * b + r - 1.
    std::vector<unsigned char> halos(std::size_t(n) * std::size_t(2 * r) * row_bytes);
    // Block 0 is never filled. The first band gets it as above and the last as below, but the
    // kernel clamps row numbers into the image, so neither reads it.
    const auto block = [&](int k) { return halos.data() + std::size_t(k) * std::size_t(2 * r) * row_bytes; };
    for (int k = 1; k < n; ++k)
        for (int m = 0; m < 2 * r; ++m) {
            // The radius may exceed the distance to the image edge: with k = 1, b = 4 and r = 6
            // the block starts at row -2, which is stored as a copy of row 0.
            const int row = std::clamp(k * b - r + m, 0, h - 1);
            std::memcpy(block(k) + std::size_t(m) * row_bytes, view.base + std::ptrdiff_t(row) * view.pitch, row_bytes);
        }
    detail::run_row_ranges(h, n, [&](int first, int end) {
        if (first >= end)
            return;
        // Recovers the band number from its first row, which selects the halo blocks.
        const int k = b > 0 ? first / b : 0;
        // The first r rows of a block serve the band below the boundary, the last r rows the band
        // above it. With b = 10 and r = 2, block 1 holds rows 8 to 11: band 1 reads 8 and 9 as
        // above, band 0 reads 10 and 11 as below.
        const blur_kernels::halo halo{block(k), block(k + 1 < n ? k + 1 : 0) + std::size_t(r) * row_bytes};
        // Ring and sums are scratch memory of this band alone, so bands share no data that they
        // write.
        std::vector<unsigned char> ring(std::size_t(2 * r + 1) * row_bytes);
        aligned_ints sums(std::size_t(w) * 4);
        variant.fused(view, first, end, r, halo, ring.data(), sums.data());
    });
}

void run_blur(image_unified<image_crossbreed>& img, int r, bool horizontal, bool vertical, int iterations,
              const blur_variant& variant)
{
    if ((!horizontal && !vertical) || iterations < 1 || r < 1 || img.isNull())
        return;
    const int w = img.width();
    const int h = img.height();
    const int pass_bytes = int(std::int64_t(w) * h * 8);
    if (horizontal && vertical) {
        timer total("blur_box_bpp4 total blur", true, std::uint64_t(w) * std::uint64_t(h) * 4,
                    timer::hierarchy_mode_default(), true);
        for (int i = 0; i < iterations; ++i) {
            run_fused(img, r, variant);
            total.add_step("rows and columns", pass_bytes);
        }
        return;
    }
    timer total("blur_box_bpp4 total blur", true, std::uint64_t(w) * std::uint64_t(h) * 4,
                timer::hierarchy_mode_default(), true);
    image_unified<image_crossbreed> temp(w, h, false);
    // If there is no temporary, the image stays unblurred.
    if (temp.isNull())
        return;
    total.add_step("init", 0);
    for (int i = 0; i < iterations; ++i) {
        // Every iteration goes from img to temp and back to img, so the next one starts from the
        // last result. A direction that is switched off becomes a plain copy to keep this path.
        if (horizontal) {
            timer t("rows", false, std::uint64_t(pass_bytes), timer::hierarchy_mode_default(), true);
            const blur_kernels::view src = view_of(img), dst = view_of(temp);
            // QRect's bottom() and right() are the last row and column inside the band, while the
            // kernels expect an exclusive end, hence the + 1 here and in the column pass.
            image_threaded_process<0>(QRect(0, 0, w, h), [=](const QRect& band) {
                variant.rows(src, dst, band.top(), band.bottom() + 1, r);
            }, false);
        } else {
            assign_image_checked(temp, img);
        }
        total.add_step("rows", pass_bytes);
        if (vertical) {
            timer t("columns", false, std::uint64_t(pass_bytes), timer::hierarchy_mode_default(), true);
            const blur_kernels::view src = view_of(temp), dst = view_of(img);
            image_threaded_process<0>(QRect(0, 0, w, h), [=](const QRect& band) {
                // Running sums of the band's columns.
                aligned_ints sums(std::size_t(band.width()) * 4);
                variant.columns(src, dst, band.left(), band.right() + 1, r, sums.data());
            }, true);
        } else {
            assign_image_checked(img, temp);
        }
        total.add_step("columns", pass_bytes);
    }
}

} // namespace

void blur_box_bpp4_sse2_crossbreed(image_unified<image_crossbreed>& img, int radius, bool horizontal, bool vertical,
                                   int iterations)
{
    // Needs the order rows, columns, fused of blur_variant.
    run_blur(img, radius, horizontal, vertical, iterations, {blur_kernels::rows_sse2, blur_kernels::columns_sse2, blur_kernels::fused_sse2});
}

// Must be called only on a processor with AVX2; blur_box_bpp4 checks that before it comes here.
void blur_box_bpp4_avx2_crossbreed(image_unified<image_crossbreed>& img, int radius, bool horizontal, bool vertical,
                                   int iterations)
{
    run_blur(img, radius, horizontal, vertical, iterations, {blur_kernels::rows_avx2, blur_kernels::columns_avx2, blur_kernels::fused_avx2});
}

template<>
void blur_box_bpp4<image_crossbreed>(image_unified<image_crossbreed>& img, int radius, bool horizontal, bool vertical,
                                     int iterations)
{
    toolkit_assert(img.bytes_per_pixel() == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "img.bytes_per_pixel()==4");
    if (radius <= 0)
        return;
    if (simd_availability::instance().avx2)
        blur_box_bpp4_avx2_crossbreed(img, radius, horizontal, vertical, iterations);
    else
        blur_box_bpp4_sse2_crossbreed(img, radius, horizontal, vertical, iterations);
}

void image_unified<image_crossbreed>::blur_box(int radius, bool horizontal, bool vertical, int iterations)
{
    // Tested before the depth, so a null image or a radius below 1 returns quietly whatever the
    // format.
    if (radius < 1 || isNull())
        return;
    // Rounds down to a multiple of 8: a depth of 30 becomes 24 and is refused below.
    const int bits = depth() / 8 * 8;
    if (bits == 8)
        return;
    if (bits != 32)
        throw exception("ERROR: box blur currently only available for a bpp of 1 or 4.");
    blur_box_bpp4<image_crossbreed>(*this, radius, horizontal, vertical, iterations);
}

} // namespace vel
