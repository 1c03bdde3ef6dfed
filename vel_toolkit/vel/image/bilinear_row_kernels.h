#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace vel::bilinear_kernels {

struct tap
{
    int i0 = 0;
    int i1 = 0;
    int weight = 0; // of i1, in 256ths
};

// 256 - w in the low four 16-bit lanes, w in the high four.
struct lane_weights
{
    __m128i v;
};

inline unsigned blend(unsigned a, unsigned b, unsigned c, unsigned d, int wx, int wy)
{
    const unsigned left = (a * unsigned(256 - wy) + c * unsigned(wy)) >> 8;
    const unsigned right = (b * unsigned(256 - wy) + d * unsigned(wy)) >> 8;
    return (left * unsigned(256 - wx) + right * unsigned(wx)) >> 8;
}

// One row of a 4-channel enlargement, two result pixels at a time; the same
// 16-bit arithmetic as the SSE2 row, so the same results to the bit. r0 and
// r1 are the source rows above and below, wy the weight of r1. With
// `stream` the row is stored past the cache.
void row_avx2(const unsigned char* r0, const unsigned char* r1, int wy, const tap* taps, const lane_weights* weights,
              unsigned char* out, int width, bool stream);

// The same row when the source is no wider than the result: the vertical
// step of every source column is done once into `vertical` (source_width
// pixels of four 16-bit channels), and each result pixel blends two of them;
// the same arithmetic in the same order, so the same results.
void row_avx2_from_columns(const unsigned char* r0, const unsigned char* r1, int wy, int source_width,
                           std::uint16_t* vertical, const tap* taps, const lane_weights* weights, unsigned char* out,
                           int width, bool stream);

} // namespace vel::bilinear_kernels
