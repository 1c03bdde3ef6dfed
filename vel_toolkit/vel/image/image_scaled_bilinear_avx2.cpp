#include "bilinear_row_kernels.h"

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vel::bilinear_kernels {

namespace {

void one_pixel(const unsigned char* r0, const unsigned char* r1, int wy, const tap& t, unsigned char* out)
{
    const std::ptrdiff_t a = std::ptrdiff_t(t.i0) * 4, b = std::ptrdiff_t(t.i1) * 4;
    for (int c = 0; c < 4; ++c)
        out[c] = static_cast<unsigned char>(blend(r0[a + c], r0[b + c], r1[a + c], r1[b + c], t.weight, wy));
}

__m128i two_pairs(const unsigned char* row, std::ptrdiff_t a0, std::ptrdiff_t a1)
{
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + a0)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + a1)));
}

bool adjacent(const tap& t)
{
    return t.i1 == t.i0 + 1;
}

// (left * (256 - wx) + right * wx) >> 8 of two result pixels, one in each
// 128-bit lane's low four 16-bit lanes.
__m256i horizontal_step(__m256i vertical, const lane_weights& w0, const lane_weights& w1)
{
    const __m256i weighted = _mm256_mullo_epi16(vertical, _mm256_set_m128i(w1.v, w0.v));
    return _mm256_srli_epi16(_mm256_add_epi16(weighted, _mm256_srli_si256(weighted, 8)), 8);
}

// The horizontal step of a row, four result pixels at a time, stored as one
// 16-byte run (past the cache when `stream`). vertical_pair(t0, t1) gives,
// in each 128-bit lane, the vertical steps of both source columns of one
// result pixel, four 16-bit channels each.
template<class VerticalPair>
void blend_row(const unsigned char* r0, const unsigned char* r1, int wy, const tap* taps, const lane_weights* weights,
               unsigned char* out, int width, bool stream, VerticalPair vertical_pair)
{
    int x = 0;
    if (stream)
        for (; x < width && (reinterpret_cast<std::uintptr_t>(out + std::ptrdiff_t(x) * 4) & 15) != 0; ++x)
            one_pixel(r0, r1, wy, taps[x], out + std::ptrdiff_t(x) * 4);
    // Packing puts pixels x and x + 2 in the low lane, x + 1 and x + 3 in the high one.
    const __m256i in_order = _mm256_setr_epi32(0, 4, 2, 6, 1, 5, 3, 7);
    for (; x + 3 < width; x += 4) {
        const tap* t = taps + x;
        unsigned char* o = out + std::ptrdiff_t(x) * 4;
        if (!adjacent(t[0]) || !adjacent(t[1]) || !adjacent(t[2]) || !adjacent(t[3])) {
            for (int k = 0; k < 4; ++k)
                one_pixel(r0, r1, wy, t[k], o + k * 4);
            continue;
        }
        const __m256i first = horizontal_step(vertical_pair(t[0], t[1]), weights[x], weights[x + 1]);
        const __m256i second = horizontal_step(vertical_pair(t[2], t[3]), weights[x + 2], weights[x + 3]);
        const __m128i four = _mm256_castsi256_si128(
            _mm256_permutevar8x32_epi32(_mm256_packus_epi16(first, second), in_order));
        if (stream)
            _mm_stream_si128(reinterpret_cast<__m128i*>(o), four);
        else
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), four);
    }
    for (; x < width; ++x)
        one_pixel(r0, r1, wy, taps[x], out + std::ptrdiff_t(x) * 4);
    if (stream)
        _mm_sfence(); // the streamed row is seen before the band counts as done
}

} // namespace

void row_avx2(const unsigned char* r0, const unsigned char* r1, int wy, const tap* taps, const lane_weights* weights,
              unsigned char* out, int width, bool stream)
{
    const __m256i top_weight = _mm256_set1_epi16(short(256 - wy));
    const __m256i bottom_weight = _mm256_set1_epi16(short(wy));
    blend_row(r0, r1, wy, taps, weights, out, width, stream, [&](const tap& t0, const tap& t1) {
        const std::ptrdiff_t a0 = std::ptrdiff_t(t0.i0) * 4, a1 = std::ptrdiff_t(t1.i0) * 4;
        // (top * (256 - wy) + bottom * wy) >> 8 on the two source pixels of each result pixel.
        const __m256i top = _mm256_cvtepu8_epi16(two_pairs(r0, a0, a1));
        const __m256i bottom = _mm256_cvtepu8_epi16(two_pairs(r1, a0, a1));
        return _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(top, top_weight), _mm256_mullo_epi16(bottom, bottom_weight)), 8);
    });
}

void row_avx2_from_columns(const unsigned char* r0, const unsigned char* r1, int wy, int source_width,
                           std::uint16_t* vertical, const tap* taps, const lane_weights* weights, unsigned char* out,
                           int width, bool stream)
{
    const __m256i top_weight = _mm256_set1_epi16(short(256 - wy));
    const __m256i bottom_weight = _mm256_set1_epi16(short(wy));
    // (top * (256 - wy) + bottom * wy) >> 8 for every channel of the row, eight pixels at a time.
    int k = 0;
    for (; k + 8 <= source_width; k += 8) {
        const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r0 + std::ptrdiff_t(k) * 4));
        const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r1 + std::ptrdiff_t(k) * 4));
        const __m256i zero = _mm256_setzero_si256();
        // Unpacking works within 128-bit lanes: pixels 0-1 and 4-5, then 2-3 and 6-7.
        const __m256i low = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(top, zero), top_weight),
                             _mm256_mullo_epi16(_mm256_unpacklo_epi8(bottom, zero), bottom_weight)),
            8);
        const __m256i high = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(top, zero), top_weight),
                             _mm256_mullo_epi16(_mm256_unpackhi_epi8(bottom, zero), bottom_weight)),
            8);
        std::uint16_t* v = vertical + std::ptrdiff_t(k) * 4;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(v), _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(v + 16), _mm256_permute2x128_si256(low, high, 0x31));
    }
    for (int c = k * 4; c < source_width * 4; ++c)
        vertical[c] = std::uint16_t((unsigned(r0[c]) * unsigned(256 - wy) + unsigned(r1[c]) * unsigned(wy)) >> 8);
    blend_row(r0, r1, wy, taps, weights, out, width, stream, [vertical](const tap& t0, const tap& t1) {
        return _mm256_set_m128i(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(vertical + std::ptrdiff_t(t1.i0) * 4)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(vertical + std::ptrdiff_t(t0.i0) * 4)));
    });
}

} // namespace vel::bilinear_kernels
