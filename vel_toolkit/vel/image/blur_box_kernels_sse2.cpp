/*
 * Provides the SSE2 set of box blur kernels. It defines the group size and the two group
 * operations on which the shared loops rely, includes those loops into its anonymous namespace,
 * and exports them through three thin functions. The column and fused loops keep running sums per
 * channel, first filled by group_add and then moved down one row at a time by group_step.
 */
#include "blur_box_kernels.h"

#include <emmintrin.h>

namespace vel::blur_kernels {

namespace {

// These macros and the group functions must come before the include of the kernel body, which uses
// them. A band of 23 columns is split into 16 handled in groups and 7 handled singly.
#define BL_BLUR_GROUP 4
#define BL_BLUR_VECTOR_MIN 16

// Four adjacent pixels: one 16-byte load, sixteen sums.
struct group4
{
    __m128i p[4];
};

// Interleaving with zero widens without changing values: bytes become 16-bit, then 32-bit lanes,
// one pixel per vector in memory order. The load is unaligned because a band may start at any
// pixel.
inline group4 widen_group(const unsigned char* p)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i lo = _mm_unpacklo_epi8(bytes, zero);
    const __m128i hi = _mm_unpackhi_epi8(bytes, zero);
    return {{_mm_unpacklo_epi16(lo, zero), _mm_unpackhi_epi16(lo, zero), _mm_unpacklo_epi16(hi, zero),
             _mm_unpackhi_epi16(hi, zero)}};
}

// sums must be 16-byte aligned for these loads and stores.
inline void group_add(int* sums, const unsigned char* p)
{
    __m128i* s = reinterpret_cast<__m128i*>(sums);
    const group4 g = widen_group(p);
    for (int k = 0; k < 4; ++k)
        _mm_store_si128(s + k, _mm_add_epi32(_mm_load_si128(s + k), g.p[k]));
}

inline void group_step(int* sums, const unsigned char* entering, const unsigned char* leaving, unsigned char* out,
                       __m128 reciprocal)
{
    __m128i* s = reinterpret_cast<__m128i*>(sums);
    const group4 in = widen_group(entering);
    const group4 gone = widen_group(leaving);
    __m128i result[4];
    for (int k = 0; k < 4; ++k) {
        // The stored sums lack the entering row; after the subtraction below they are ready for
        // the next output row.
        const __m128i window = _mm_add_epi32(_mm_load_si128(s + k), in.p[k]);
        result[k] = _mm_cvtps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(window), reciprocal));
        _mm_store_si128(s + k, _mm_sub_epi32(window, gone.p[k]));
    }
    // The means lie within 0 to 255, so saturation does not alter them, and 128-bit packing keeps
    // the pixel order without a permutation.
    const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(result[0], result[1]), _mm_packs_epi32(result[2], result[3]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), packed);
}

#include "blur_box_kernel_body.h"

} // namespace

void rows_sse2(const view& src, const view& dst, int y_begin, int y_end, int r)
{
    blur_rows(src, dst, y_begin, y_end, r);
}

void fused_sse2(const view& img, int y_begin, int y_end, int r, const halo& h, unsigned char* ring, int* sums)
{
    blur_fused(img, y_begin, y_end, r, h, ring, sums);
}

void columns_sse2(const view& src, const view& dst, int x_begin, int x_end, int r, int* sums)
{
    blur_columns(src, dst, x_begin, x_end, r, sums);
}

} // namespace vel::blur_kernels
