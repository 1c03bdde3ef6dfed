/*
 * Runs the steps of display_kernel_rows::pixel() on eight neighbouring destination pixels at once.
 * A group gathers its source pixels through the column table, passes layer, adjustments, hatch and
 * display table in the scalar order, and is stored in one go. Lanes outside the area are computed
 * along with the others and replaced by the background at the end. A change to the arithmetic here
 * or in pixel() has to be made in both, or the pixels at the end of a row will differ from the
 * rest.
 */
#include "display_kernel_rows.h"

#include <immintrin.h>

#include <algorithm>

// Compiled for AVX2 alone, without FMA: each lane does the scalar pixel's
// float operations one by one, so the results are the same bit for bit.

namespace {

__m256 channel(__m256i p, int shift)
{
    const __m256i bytes = _mm256_and_si256(_mm256_srli_epi32(p, shift), _mm256_set1_epi32(0xFF));
    // Multiplies by the rounded reciprocal as the scalar code does; dividing by 255 could differ
    // in the last bit.
    return _mm256_mul_ps(_mm256_cvtepi32_ps(bytes), _mm256_set1_ps(1.0f / 255.0f));
}

// std::clamp(v, 0, 1): below 0 gives 0, above 1 gives 1, anything else v itself.
__m256 clamp01(__m256 v)
{
    // Operand order matters: max and min return their second operand when one is NaN, so v passes
    // through as it does in std::clamp.
    return _mm256_min_ps(_mm256_set1_ps(1.0f), _mm256_max_ps(_mm256_setzero_ps(), v));
}

// nearbyint(v * 255) into 0..255, NaN and below zero to 0.
__m256i pack(__m256 v)
{
    __m256 r = _mm256_round_ps(_mm256_mul_ps(v, _mm256_set1_ps(255.0f)), _MM_FROUND_CUR_DIRECTION);
    // Here the value comes first, the reverse of clamp01(), so that a NaN is replaced by zero.
    r = _mm256_min_ps(_mm256_max_ps(r, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    return _mm256_cvttps_epi32(r);
}

__m256 contrast(__m256 v, __m256 factor)
{
    const __m256 half = _mm256_set1_ps(0.5f);
    return _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(v, half), factor), half);
}

// Lanes the hatch may change: a channel at or beyond a clipping threshold (or not a number).
int hatch_candidates(__m256 r, __m256 g, __m256 b)
{
    // The negated comparisons are true for NaN as well. The result has one bit per lane and may
    // flag too many, since display_hatch() decides again for itself.
    const __m256 high = _mm256_set1_ps(0.999f);
    const __m256 low = _mm256_set1_ps(0.001f);
    __m256 m = _mm256_or_ps(_mm256_cmp_ps(r, high, _CMP_NLT_UQ), _mm256_cmp_ps(r, low, _CMP_NGT_UQ));
    m = _mm256_or_ps(m, _mm256_or_ps(_mm256_cmp_ps(g, high, _CMP_NLT_UQ), _mm256_cmp_ps(g, low, _CMP_NGT_UQ)));
    m = _mm256_or_ps(m, _mm256_or_ps(_mm256_cmp_ps(b, high, _CMP_NLT_UQ), _mm256_cmp_ps(b, low, _CMP_NGT_UQ)));
    return _mm256_movemask_ps(m);
}

} // namespace

int display_kernel_rows::row_avx2(const std::uint32_t* source_row, const std::uint32_t* layer_row,
                                  const std::uint32_t* next_row, const int* columns, int x_begin, int x_end, int y,
                                  std::uint32_t* out) const
{
    const __m256i background_lanes = _mm256_set1_epi32(int(background));
    const __m256 chroma = _mm256_set1_ps(chroma_factor);
    const __m256 offset = _mm256_set1_ps(luminance_offset);
    const __m256 factor = _mm256_set1_ps(contrast_factor);
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 zero = _mm256_setzero_ps();
    // The gather intrinsics take int pointers; the bits are read unchanged.
    const auto* source = reinterpret_cast<const int*>(source_row);
    const auto* layer_pixels = reinterpret_cast<const int*>(layer_row);
    const auto* lut = reinterpret_cast<const int*>(icc_lut);

    int x = x_begin;
    // Full groups only, so nothing at or past x_end is touched: from 5 to 30 the groups start at
    // 5, 13 and 21, and 29 is returned.
    for (; x + 8 <= x_end; x += 8) {
        // The samples of a row spread over far more memory than the row's pixels: the
        // next row's lines are fetched while this one is computed.
        if (next_row)
            for (int i = 0; i < 8; i += 2)
                _mm_prefetch(reinterpret_cast<const char*>(next_row + std::max(columns[x + i], 0)), _MM_HINT_T0);
        const __m256i cols = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + x));
        const __m256i inside = _mm256_cmpgt_epi32(cols, _mm256_set1_epi32(-1));
        // With all eight lanes outside, the background is stored without any gather.
        if (_mm256_testz_si256(inside, inside)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), background_lanes);
            continue;
        }
        // Turns the -1 of outside lanes into column 0, so the gather reads a real pixel of the
        // row; the final blend discards it.
        const __m256i index = _mm256_and_si256(cols, inside);
        const __m256i p = _mm256_i32gather_epi32(source, index, 4);
        __m256 b = channel(p, 0);
        __m256 g = channel(p, 8);
        __m256 r = channel(p, 16);
        __m256 a = channel(p, 24);

        if (layer) {
            const __m256i lp = _mm256_i32gather_epi32(layer_pixels, index, 4);
            const __m256 la = channel(lp, 24);
            const __m256 drawn = _mm256_cmp_ps(la, zero, _CMP_GT_OQ);
            // Groups without any layer pixel skip the divisions.
            if (_mm256_movemask_ps(drawn)) {
                // In a mixed group, lanes with la 0 may divide by zero when a is 0 too; blending
                // on drawn keeps their old values.
                const __m256 under = _mm256_mul_ps(a, _mm256_sub_ps(one, la));
                const __m256 a2 = _mm256_add_ps(la, under);
                const auto over = [&](__m256 below, int shift) {
                    const __m256 mixed = _mm256_div_ps(_mm256_add_ps(channel(lp, shift), _mm256_mul_ps(below, under)), a2);
                    return _mm256_blendv_ps(below, mixed, drawn);
                };
                b = over(b, 0);
                g = over(g, 8);
                r = over(r, 16);
                a = _mm256_blendv_ps(a, a2, drawn);
            }
        }

        // Truncates like the scalar cast, with the same quarter added first.
        const __m256i alpha =
            _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(a, _mm256_set1_ps(255.0f)), _mm256_set1_ps(0.25f)));

        if (adjustments) {
            // The sum's order and the division by 3 copy pixel(); regrouping or multiplying by a
            // third could change the last bit.
            const __m256 mean = _mm256_div_ps(_mm256_add_ps(_mm256_add_ps(r, g), b), _mm256_set1_ps(3.0f));
            const __m256 lum = clamp01(_mm256_add_ps(mean, offset));
            r = clamp01(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(r, mean), chroma), lum));
            g = clamp01(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(g, mean), chroma), lum));
            b = clamp01(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(b, mean), chroma), lum));
            r = contrast(r, factor);
            g = contrast(g, factor);
            b = contrast(b, factor);
        }

        // One flagged lane sends all eight through the scalar function, which leaves unclipped
        // ones as they are. x + i gives each lane its own stripe position.
        if (hatching && hatch_candidates(r, g, b)) {
            alignas(32) float rs[8], gs[8], bs[8];
            _mm256_store_ps(rs, r);
            _mm256_store_ps(gs, g);
            _mm256_store_ps(bs, b);
            for (int i = 0; i < 8; ++i)
                display_hatch(rs[i], gs[i], bs[i], x + i, y, stripe_width);
            r = _mm256_load_ps(rs);
            g = _mm256_load_ps(gs);
            b = _mm256_load_ps(bs);
        }

        __m256i rgb = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(pack(r), 16), _mm256_slli_epi32(pack(g), 8)),
                                      pack(b));
        // pack() keeps channels within 0..255, so the index stays below 2^24. The mask clears the
        // entry's top byte, where alpha goes next.
        if (table)
            rgb = _mm256_and_si256(_mm256_i32gather_epi32(lut, rgb, 4), _mm256_set1_epi32(0xFFFFFF));
        const __m256i pixels = _mm256_or_si256(_mm256_slli_epi32(alpha, 24), rgb);
        // The blend picks byte by byte, but a lane of inside is all ones or all zeros, so whole
        // pixels are chosen.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_blendv_epi8(background_lanes, pixels, inside));
    }
    return x;
}
