#pragma once

#include "past_cache.h"
#include "simd_availability.h"

#include <QRect>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

struct FIBITMAP;

namespace vel {

namespace quarter_turn_kernels {

// Widens a block of n_rows by n_cols 3-byte pixels (rows `pitch` bytes apart)
// into 32-bit ones (alpha 255), transposed: tile[c][k] is pixel c of row r,
// with k = r, or n_rows - 1 - r when turning clockwise. row_bytes: how many
// bytes of each row may be read from `source` on. Needs AVX2.
void gather_widened_avx2(const unsigned char* source, std::ptrdiff_t pitch, int n_rows, int n_cols, int row_bytes,
                         std::uint32_t (*tile)[64], bool clockwise);

} // namespace quarter_turn_kernels

// A quarter turn from one pixel buffer into another, in square tiles so that
// both the rows read and the rows written stay in the cache. A source of 3
// bytes a pixel turned into a target of 4 is widened on the way (alpha 255),
// as FreeImage widens 24-bit pixels; a negative source pitch reads a
// bottom-up bitmap as top-down.
struct quarter_turn
{
    static constexpr int tile = 64;

    const unsigned char* source; // top row
    std::ptrdiff_t source_pitch;
    unsigned char* target;
    std::ptrdiff_t target_pitch;
    int w; // of the source
    int h;

    // S, T: bytes per source and target pixel known at compile time, or 0
    // for `bytes` at run time (then both the same).
    template<bool Clockwise, int S, int T = S>
    void band(const QRect& rows, int bytes = S) const
    {
        const std::ptrdiff_t s = S ? S : bytes;
        const std::ptrdiff_t t = T ? T : bytes;
        for (int y0 = rows.top(); y0 <= rows.bottom(); y0 += tile) {
            const int y1 = std::min(y0 + tile, rows.bottom() + 1);
            for (int x0 = 0; x0 < w; x0 += tile) {
                const int x1 = std::min(x0 + tile, w);
                for (int y = y0; y < y1; ++y) {
                    const unsigned char* src = source + y * source_pitch + x0 * s;
                    const std::ptrdiff_t tx = Clockwise ? h - 1 - y : y;
                    // Source pixel x lands in target row ty(x) at column tx.
                    unsigned char* dst = target + tx * t;
                    for (int x = x0; x < x1; ++x, src += s) {
                        const std::ptrdiff_t ty = Clockwise ? x : w - 1 - x;
                        store<S, T>(dst + ty * target_pitch, src, std::size_t(s));
                    }
                }
            }
        }
    }

    // 4-byte target pixels from 3- or 4-byte source ones: each tile is first
    // gathered, already transposed, into a small buffer of 32-bit pixels, then
    // every target row of the tile is written as one run, so neither side
    // strides through memory.
    template<bool Clockwise, int S>
    void band32(const QRect& rows) const
    {
        static_assert(S == 3 || S == 4);
        const bool past_cache = stored_past_cache(std::size_t(w) * std::size_t(h) * 4);
        const bool vector_gather = S == 3 && simd_availability::instance().avx2;
        alignas(16) std::uint32_t buffer[tile][tile]; // [source column][place in the target run]
        for (int y0 = rows.top(); y0 <= rows.bottom(); y0 += tile) {
            const int n_rows = std::min(tile, rows.bottom() + 1 - y0);
            for (int x0 = 0; x0 < w; x0 += tile) {
                const int n_cols = std::min(tile, w - x0);
                const unsigned char* first = source + y0 * source_pitch + std::ptrdiff_t(x0) * S;
                if (vector_gather) {
                    quarter_turn_kernels::gather_widened_avx2(first, source_pitch, n_rows, n_cols, (w - x0) * 3,
                                                              buffer, Clockwise);
                } else {
                    for (int r = 0; r < n_rows; ++r) {
                        const unsigned char* src = first + r * source_pitch;
                        // Source row y lands in target column h - 1 - y clockwise, else in column y.
                        const int k = Clockwise ? n_rows - 1 - r : r;
                        for (int c = 0; c < n_cols; ++c, src += S)
                            store<S, 4>(reinterpret_cast<unsigned char*>(&buffer[c][k]), src, S);
                    }
                }
                const int start = Clockwise ? h - y0 - n_rows : y0;
                for (int c = 0; c < n_cols; ++c) {
                    const int x = x0 + c;
                    const std::ptrdiff_t ty = Clockwise ? x : w - 1 - x;
                    auto* out = reinterpret_cast<std::uint32_t*>(target + ty * target_pitch);
                    store_run(out + start, buffer[c], n_rows, past_cache);
                }
            }
        }
        _mm_sfence(); // the streamed stores are seen before the band counts as done
    }

private:
    static void store_run(std::uint32_t* dst, const std::uint32_t* src, int n, bool past_cache)
    {
        if (!past_cache) {
            std::memcpy(dst, src, std::size_t(n) * 4);
            return;
        }
        int i = 0;
        for (; i < n && (reinterpret_cast<std::uintptr_t>(dst + i) & 15) != 0; ++i)
            dst[i] = src[i];
        for (; i + 4 <= n; i += 4)
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
        for (; i < n; ++i)
            dst[i] = src[i];
    }

    template<int S, int T>
    static void store(unsigned char* dst, const unsigned char* src, std::size_t n)
    {
        if constexpr (S == 3 && T == 4) {
            // Built in a register: a 3-byte copy into a word read back stalls.
            const std::uint32_t v = std::uint32_t(src[0]) | std::uint32_t(src[1]) << 8 | std::uint32_t(src[2]) << 16
                | 0xFF000000u;
            std::memcpy(dst, &v, 4);
        } else {
            std::memcpy(dst, src, S ? std::size_t(S) : n);
        }
    }
};

// A 24-bit bitmap as FreeImage decodes it (bottom-up) widened to 32 bits and
// turned a quarter clockwise or counter-clockwise, in one pass into one new
// bitmap with rows top-down and the resolution swapped; the same pixels as
// flipping, widening and turning one after the other. A 32-bit bitmap with
// rows top-down (a wide decode) is only turned. Null when it cannot be
// allocated. It takes `prepared` over (null: none), a 32-bit bitmap of the
// turned size to write into instead of a new one.
FIBITMAP* widened_quarter_turn(FIBITMAP* decoded, bool clockwise, FIBITMAP* prepared = nullptr);

// A 24-bit bitmap as FreeImage decodes it (bottom-up) widened to 32 bits with
// rows top-down, in bands into pixel memory that is not cleared first: the
// same pixels, metadata and resolution as flipping it and then
// FreeImage_ConvertTo32Bits, in one pass. Null when it cannot be allocated.
FIBITMAP* widened_upright(FIBITMAP* decoded);

} // namespace vel
