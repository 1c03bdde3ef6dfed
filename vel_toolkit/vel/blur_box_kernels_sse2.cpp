/*
 * Box-blurs four-byte pixels with SSE2, rows one pixel at a time and columns in groups of four,
 * with leftover columns done singly. The included body holds the loops over rows and columns and
 * calls back into the group function defined here. A running sum gains one sample and loses one
 * per step, so the work per pixel does not grow with the radius.
 */
#include "blur_box_kernels.h"

#include <emmintrin.h>

namespace vel::blur_kernels {

namespace {

#define BL_BLUR_GROUP 4
// A band of 23 columns gives 16 in groups and 7 done singly.
#define BL_BLUR_VECTOR_MIN 16

struct group4
{
    __m128i p[4];
};

// Interleaving with zero twice turns each byte into a 32-bit value; each p then holds one pixel,
// in memory order.
inline group4 widen_group(const unsigned char* p)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
    const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
    return {{_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero), _mm_unpacklo_epi16(hi, zero),
             _mm_unpackhi_epi16(hi, zero)}};
}

void blur_column_group(const view& src, const view& dst, int x, int r);

#include "blur_box_kernel_body.h"

// Four adjacent columns: one 16-byte load per row, sixteen sums.
void blur_column_group(const view& src, const view& dst, int x, int r)
{
    const __m128 reciprocal = _mm_set1_ps(1.f / float(2 * r + 1));
    const int h = src.height;
    const unsigned char* column = src.base + x * 4;
    group4 sum{{_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()}};
    for (int i = -r; i < r; ++i) {
        const group4 g = widen_group(column + clamp_index(i, h) * src.pitch);
        for (int k = 0; k < 4; ++k)
            sum.p[k] = _mm_add_epi32(sum.p[k], g.p[k]);
    }
    for (int y = 0; y < h; ++y) {
        const group4 entering = widen_group(column + clamp_index(y + r, h) * src.pitch);
        __m128i out[4];
        for (int k = 0; k < 4; ++k) {
            sum.p[k] = _mm_add_epi32(sum.p[k], entering.p[k]);
            // With r = 1, a sum of 10 + 20 + 40 = 70 times 1/3 is 23.33, stored as 23.
            out[k] = divide(sum.p[k], reciprocal);
        }
        // The register is a single 128-bit lane, so packing keeps the pixel order and no
        // permutation follows.
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(out[0], out[1]), _mm_packs_epi32(out[2], out[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst.base + y * dst.pitch + x * 4), packed);
        const group4 leaving = widen_group(column + clamp_index(y - r, h) * src.pitch);
        for (int k = 0; k < 4; ++k)
            sum.p[k] = _mm_sub_epi32(sum.p[k], leaving.p[k]);
    }
}

} // namespace

void rows_sse2(const view& src, const view& dst, int y_begin, int y_end, int r)
{
    blur_rows(src, dst, y_begin, y_end, r);
}

void columns_sse2(const view& src, const view& dst, int x_begin, int x_end, int r)
{
    blur_columns(src, dst, x_begin, x_end, r);
}

} // namespace vel::blur_kernels
