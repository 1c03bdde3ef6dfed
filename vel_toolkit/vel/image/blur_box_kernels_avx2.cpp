// Compiled with AVX2 enabled (per-file flag in the build); called only when the
// processor and the system support it.

#include "blur_box_kernels.h"

#include <immintrin.h>

namespace vel::blur_kernels {

namespace {

// The shared loops round the band width down to a multiple of 32 and leave the rest to the
// single-pixel code: of 70 columns, 64 go through groups of 8 and 6 one by one. The minimum must
// stay a multiple of the group size, or the last group would run past the band.
#define BL_BLUR_GROUP 8
#define BL_BLUR_VECTOR_MIN 32

// Eight adjacent pixels: one 32-byte load, thirty-two sums, two pixels per vector.
struct group8
{
    __m256i p[4];
};

// The conversion widens only the low 8 bytes of its input, so each half is also shifted down by 8
// to reach its upper two pixels. p[0] to p[3] then hold pixels 0-1, 2-3, 4-5 and 6-7.
inline group8 widen_group(const unsigned char* p)
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m128i lo = _mm256_castsi256_si128(bytes);
    const __m128i hi = _mm256_extracti128_si256(bytes, 1);
    return {{_mm256_cvtepu8_epi32(lo), _mm256_cvtepu8_epi32(_mm_srli_si128(lo, 8)), _mm256_cvtepu8_epi32(hi),
             _mm256_cvtepu8_epi32(_mm_srli_si128(hi, 8))}};
}

// The aligned loads and stores need sums on a 32-byte boundary; a group advances it by 128 bytes,
// which keeps it there.
inline void group_add(int* sums, const unsigned char* p)
{
    __m256i* s = reinterpret_cast<__m256i*>(sums);
    const group8 g = widen_group(p);
    for (int k = 0; k < 4; ++k)
        _mm256_store_si256(s + k, _mm256_add_epi32(_mm256_load_si256(s + k), g.p[k]));
}

// Between calls the sums cover 2r rows. The entering row completes the window of 2r + 1, the mean
// is taken, and only then is the leaving row subtracted.
inline void group_step(int* sums, const unsigned char* entering, const unsigned char* leaving, unsigned char* out,
                       __m128 reciprocal4)
{
    const __m256 reciprocal = _mm256_broadcastss_ps(reciprocal4);
    __m256i* s = reinterpret_cast<__m256i*>(sums);
    const group8 in = widen_group(entering);
    const group8 gone = widen_group(leaving);
    __m256i result[4];
    for (int k = 0; k < 4; ++k) {
        const __m256i window = _mm256_add_epi32(_mm256_load_si256(s + k), in.p[k]);
        // The conversion rounds to nearest in the default mode: for r = 1, samples 10, 20 and 32
        // sum to 62, and 62 / 3 gives 21.
        result[k] = _mm256_cvtps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(window), reciprocal));
        _mm256_store_si256(s + k, _mm256_sub_epi32(window, gone.p[k]));
    }
    // Packing works per 128-bit lane; the permutation restores pixel order.
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(result[0], result[1]),
                                               _mm256_packs_epi32(result[2], result[3]));
    // The packed pixels lie in the order 0 2 4 6 1 3 5 7, and these indices pick them out as 0 to
    // 7.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

#include "blur_box_kernel_body.h"

} // namespace

// Uses the streaming default of blur_rows, whereas the fused kernel writes its ring rows normally
// because it reads them again at once.
void rows_avx2(const view& src, const view& dst, int y_begin, int y_end, int r)
{
    blur_rows(src, dst, y_begin, y_end, r);
}

void fused_avx2(const view& img, int y_begin, int y_end, int r, const halo& h, unsigned char* ring, int* sums)
{
    blur_fused(img, y_begin, y_end, r, h, ring, sums);
}

void columns_avx2(const view& src, const view& dst, int x_begin, int x_end, int r, int* sums)
{
    blur_columns(src, dst, x_begin, x_end, r, sums);
}

} // namespace vel::blur_kernels
