#include "quarter_turn.h"

#include <immintrin.h>

namespace vel::quarter_turn_kernels {

namespace {

inline std::uint32_t widened(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | 0xFF000000u;
}

// Four 3-byte pixels into four 32-bit ones; reads 16 bytes from p.
inline __m128i widened4(const unsigned char* p, __m128i spread, __m128i alpha)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm_or_si128(_mm_shuffle_epi8(bytes, spread), alpha);
}

} // namespace

void gather_widened_avx2(const unsigned char* source, std::ptrdiff_t pitch, int n_rows, int n_cols, int row_bytes,
                         std::uint32_t (*tile)[64], bool clockwise)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    const auto place = [&](int r) { return clockwise ? n_rows - 1 - r : r; };
    // Groups of four columns whose 16-byte reads stay inside each row.
    int vector_cols = n_cols & ~3;
    while (vector_cols > 0 && (vector_cols - 4) * 3 + 16 > row_bytes)
        vector_cols -= 4;
    int r = 0;
    for (; r + 4 <= n_rows; r += 4) {
        // Rows in the order they take in the target run, so the transpose
        // leaves every source column as four consecutive target pixels.
        const unsigned char* rows[4];
        for (int i = 0; i < 4; ++i)
            rows[i] = source + std::ptrdiff_t(clockwise ? r + 3 - i : r + i) * pitch;
        const int k = clockwise ? n_rows - 4 - r : r;
        // The same rows of the next tile, while this one is gathered.
        for (int i = 0; i < 4; ++i)
            for (int b = 0; b < 192; b += 64)
                _mm_prefetch(reinterpret_cast<const char*>(rows[i]) + n_cols * 3 + b, _MM_HINT_T0);
        for (int c = 0; c < vector_cols; c += 4) {
            const std::ptrdiff_t at = std::ptrdiff_t(c) * 3;
            const __m128i a = widened4(rows[0] + at, spread, alpha);
            const __m128i b = widened4(rows[1] + at, spread, alpha);
            const __m128i d = widened4(rows[2] + at, spread, alpha);
            const __m128i e = widened4(rows[3] + at, spread, alpha);
            const __m128i ab_low = _mm_unpacklo_epi32(a, b), de_low = _mm_unpacklo_epi32(d, e);
            const __m128i ab_high = _mm_unpackhi_epi32(a, b), de_high = _mm_unpackhi_epi32(d, e);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&tile[c][k]), _mm_unpacklo_epi64(ab_low, de_low));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&tile[c + 1][k]), _mm_unpackhi_epi64(ab_low, de_low));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&tile[c + 2][k]), _mm_unpacklo_epi64(ab_high, de_high));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&tile[c + 3][k]), _mm_unpackhi_epi64(ab_high, de_high));
        }
        for (int i = 0; i < 4; ++i)
            for (int c = vector_cols; c < n_cols; ++c)
                tile[c][k + i] = widened(rows[i] + std::ptrdiff_t(c) * 3);
    }
    for (; r < n_rows; ++r) {
        const unsigned char* row = source + std::ptrdiff_t(r) * pitch;
        for (int c = 0; c < n_cols; ++c)
            tile[c][place(r)] = widened(row + std::ptrdiff_t(c) * 3);
    }
}

} // namespace vel::quarter_turn_kernels
