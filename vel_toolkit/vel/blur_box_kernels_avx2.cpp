// Compiled for AVX2; called only when the processor and the system support it.
#pragma GCC target("avx2")

#include "blur_box_kernels.h"

#include <immintrin.h>

namespace vel::blur_kernels {

namespace {

#define BL_BLUR_GROUP 8
// A multiple of the group size, so the part of a band that blur_columns() rounds down to it splits
// into whole groups: 70 columns give 64 in groups and 6 done singly.
#define BL_BLUR_VECTOR_MIN 32

struct group8
{
    __m256i p[4]; // two pixels each
};

// Widens 32 bytes to 32-bit lanes in memory order. The conversion reads only the low 8 bytes of
// its source, hence the shifts for the upper halves.
inline group8 widen_group(const unsigned char* p)
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m128i lo = _mm256_castsi256_si128(bytes);
    const __m128i hi = _mm256_extracti128_si256(bytes, 1);
    return {{_mm256_cvtepu8_epi32(lo), _mm256_cvtepu8_epi32(_mm_srli_si128(lo, 8)), _mm256_cvtepu8_epi32(hi),
             _mm256_cvtepu8_epi32(_mm_srli_si128(hi, 8))}};
}

// Declared before the include because blur_columns() in the body calls it, while its definition
// needs clamp_index() from there.
void blur_column_group(const view& src, const view& dst, int x, int r);

#include "blur_box_kernel_body.h"

// Eight adjacent columns: one 32-byte load per row, thirty-two sums.
void blur_column_group(const view& src, const view& dst, int x, int r)
{
    const __m256 reciprocal = _mm256_set1_ps(1.f / float(2 * r + 1));
    // Packing leaves the pixels as 0 2 4 6 in the low lane and 1 3 5 7 in the high one; picking
    // them in this order gives 0 to 7.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    const int h = src.height;
    const unsigned char* column = src.base + x * 4;
    group8 sum{{_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256()}};
    // Sums the window of row 0 except its last row, which enters in the main loop. Rows outside
    // the image repeat the edge: r = 2 adds rows 0, 0, 0, 1, then row 2 enters.
    for (int i = -r; i < r; ++i) {
        const group8 g = widen_group(column + clamp_index(i, h) * src.pitch);
        for (int k = 0; k < 4; ++k)
            sum.p[k] = _mm256_add_epi32(sum.p[k], g.p[k]);
    }
    for (int y = 0; y < h; ++y) {
        const group8 entering = widen_group(column + clamp_index(y + r, h) * src.pitch);
        __m256i out[4];
        for (int k = 0; k < 4; ++k) {
            sum.p[k] = _mm256_add_epi32(sum.p[k], entering.p[k]);
            out[k] = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(sum.p[k]), reciprocal));
        }
        // Packing works per 128-bit lane; the permutation restores pixel order.
        const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(out[0], out[1]), _mm256_packs_epi32(out[2], out[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst.base + y * dst.pitch + x * 4),
                            _mm256_permutevar8x32_epi32(packed, order));
        // This source row is read after output row y is stored, so src and dst must not share
        // memory.
        const group8 leaving = widen_group(column + clamp_index(y - r, h) * src.pitch);
        for (int k = 0; k < 4; ++k)
            sum.p[k] = _mm256_sub_epi32(sum.p[k], leaving.p[k]);
    }
}

} // namespace

void rows_avx2(const view& src, const view& dst, int y_begin, int y_end, int r)
{
    blur_rows(src, dst, y_begin, y_end, r);
}

void columns_avx2(const view& src, const view& dst, int x_begin, int x_end, int r)
{
    blur_columns(src, dst, x_begin, x_end, r);
}

} // namespace vel::blur_kernels
