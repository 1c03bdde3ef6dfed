#include "image_unified_crossbreed.h"
#include "image_unified_freeimage.h"

#include "bilinear_row_kernels.h"
#include "freeimage_pixel_memory.h"
#include "image_threaded_process.h"
#include "scaled_result.h"
#include "past_cache.h"
#include "simd_availability.h"
#include "vel/core/toolkit_assert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <emmintrin.h>

namespace vel {

namespace {

// Rows of one image as the kernels see them.
struct plane
{
    unsigned char* base = nullptr;
    std::ptrdiff_t pitch = 0;
    int width = 0;
    int height = 0;

    unsigned char* row(int y) const { return base + std::ptrdiff_t(y) * pitch; }
};

// One line of S samples (C channels, step bytes apart) becomes N samples:
// each output owes S units, each input gives N, split samples are weighted.
template<int C>
void reduce_line(const unsigned char* in, std::ptrdiff_t in_step, int S, unsigned char* out, std::ptrdiff_t out_step, int N)
{
    float acc[C] = {};
    int k = 0;
    int g = S;
    const float ratio = float(N) / float(S);
    const auto add = [&](int index, float weight) {
        const unsigned char* p = in + std::ptrdiff_t(std::min(index, S - 1)) * in_step;
        for (int c = 0; c < C; ++c)
            acc[c] += float(p[c]) * weight;
    };
    for (int j = 0; j < N; ++j) {
        while (g >= N) {
            add(k, 1.f);
            g -= N;
            ++k;
        }
        if (g > 0) {
            add(k, float(g) / float(N));
            g -= N;
        }
        unsigned char* o = out + std::ptrdiff_t(j) * out_step;
        for (int c = 0; c < C; ++c)
            o[c] = static_cast<unsigned char>(std::clamp(std::lroundf(acc[c] * ratio), 0L, 255L));
        std::fill(acc, acc + C, 0.f);
        if (g != 0) {
            add(k, float(-g) / float(N));
            ++k;
        }
        g += S;
    }
}

// The same reduction for 4-channel pixels, the channels side by side in one
// float vector: identical arithmetic, so identical results.
inline __m128 widen(const unsigned char* p)
{
    int value;
    std::memcpy(&value, p, 4);
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(value), zero), zero));
}

// Rounds non-negative values half away from zero, as lroundf does.
inline __m128i round_half_up(__m128 v)
{
    const __m128i whole = _mm_cvttps_epi32(v);
    const __m128 fraction = _mm_sub_ps(v, _mm_cvtepi32_ps(whole));
    const __m128i up = _mm_and_si128(_mm_castps_si128(_mm_cmpge_ps(fraction, _mm_set1_ps(0.5f))), _mm_set1_epi32(1));
    return _mm_add_epi32(whole, up);
}

template<>
void reduce_line<4>(const unsigned char* in, std::ptrdiff_t in_step, int S, unsigned char* out, std::ptrdiff_t out_step, int N)
{
    __m128 acc = _mm_setzero_ps();
    int k = 0;
    int g = S;
    const __m128 ratio = _mm_set1_ps(float(N) / float(S));
    const auto sample = [&](int index) { return widen(in + std::ptrdiff_t(std::min(index, S - 1)) * in_step); };
    for (int j = 0; j < N; ++j) {
        while (g >= N) {
            acc = _mm_add_ps(acc, sample(k));
            g -= N;
            ++k;
        }
        if (g > 0) {
            acc = _mm_add_ps(acc, _mm_mul_ps(sample(k), _mm_set1_ps(float(g) / float(N))));
            g -= N;
        }
        const __m128i words = _mm_packs_epi32(round_half_up(_mm_mul_ps(acc, ratio)), _mm_setzero_si128());
        const int value = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(out + std::ptrdiff_t(j) * out_step, &value, 4);
        acc = _mm_setzero_ps();
        if (g != 0) {
            acc = _mm_mul_ps(sample(k), _mm_set1_ps(float(-g) / float(N)));
            ++k;
        }
        g += S;
    }
}

template<int C>
void area_average(const plane& src, const plane& mid, const plane& dst)
{
    // Pass 1: rows of the source into rows of the intermediate.
    image_threaded_process<0>(QRect(0, 0, mid.width, mid.height), [=](const QRect& band) {
        for (int y = band.top(); y <= band.bottom(); ++y)
            reduce_line<C>(src.row(y), C, src.width, mid.row(y), C, mid.width);
    }, false);
    // Pass 2: columns of the intermediate into columns of the result.
    image_threaded_process<0>(QRect(0, 0, mid.width, mid.height), [=](const QRect& band) {
        for (int x = band.left(); x <= band.right(); ++x)
            reduce_line<C>(mid.row(0) + std::ptrdiff_t(x) * C, mid.pitch, mid.height, dst.row(0) + std::ptrdiff_t(x) * C,
                           dst.pitch, dst.height);
    }, true);
}

using bilinear_kernels::lane_weights;
using bilinear_kernels::tap;

// Source position x * scale, no half-pixel shift; 32-bit coordinates serve any size.
tap float_tap(int x, float scale, int size)
{
    const float f = float(x) * scale;
    tap t;
    t.i0 = std::min(int(f), size - 1);
    t.weight = int((f - float(t.i0)) * 256.f) & 255;
    t.i1 = t.i0 < size - 1 ? t.i0 + 1 : t.i0;
    return t;
}

// 10-bit fixed point position with its own offset, for 1-byte samples.
tap fixed_tap(int x, float k, int offset, int size)
{
    int p = int(std::trunc(float(x) * k)) + offset;
    if (p < 0)
        p = 0;
    tap t;
    t.i0 = std::min(p >> 10, size - 1);
    t.weight = (p >> 2) & 255;
    t.i1 = t.i0 < size - 1 ? t.i0 + 1 : t.i0;
    return t;
}

inline unsigned blend(unsigned a, unsigned b, unsigned c, unsigned d, const tap& tx, const tap& ty)
{
    return bilinear_kernels::blend(a, b, c, d, tx.weight, ty.weight);
}

// 256 - w in the low four 16-bit lanes, w in the high four.
inline __m128i pair_weights(int w)
{
    const __m128i both = _mm_cvtsi32_si128((256 - w) | w << 16);
    const __m128i doubled = _mm_unpacklo_epi16(both, both);
    return _mm_unpacklo_epi32(doubled, doubled);
}

// blend() on all four channels of two horizontally adjacent source pixels
// (p and p + 4 in both rows) at once, in 16-bit lanes: every product and sum
// stays at or below 255 * 256, so the results are the same to the bit.
inline int blend_neighbours(const unsigned char* upper, const unsigned char* lower, __m128i row_weights,
                            __m128i column_weights)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower)), zero);
    // (top * (256 - wy) + bottom * wy) >> 8: left pixel in the low lanes, right pixel in the high lanes.
    const __m128i top_weight = _mm_unpacklo_epi64(row_weights, row_weights);
    const __m128i bottom_weight = _mm_unpackhi_epi64(row_weights, row_weights);
    const __m128i vertical = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(top, top_weight), _mm_mullo_epi16(bottom, bottom_weight)), 8);
    // (left * (256 - wx) + right * wx) >> 8.
    const __m128i weighted = _mm_mullo_epi16(vertical, column_weights);
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
    return _mm_cvtsi128_si32(_mm_packus_epi16(sum, zero));
}

void interpolate_4(const plane& src, const plane& dst)
{
    const float sx = float(src.width) / float(dst.width);
    const float sy = float(src.height) / float(dst.height);
    // The taps and weights of every column, built once for all bands.
    std::vector<tap> columns(std::size_t(dst.width));
    std::vector<lane_weights> column_weights(std::size_t(dst.width));
    for (int x = 0; x < dst.width; ++x) {
        columns[std::size_t(x)] = float_tap(x, sx, src.width);
        column_weights[std::size_t(x)].v = pair_weights(columns[std::size_t(x)].weight);
    }
    const tap* column_taps = columns.data();
    const lane_weights* weights = column_weights.data();
    const bool avx2 = simd_availability::instance().avx2;
    // Widening, each source column serves at least one result column: its
    // vertical step is done once per row.
    const bool by_columns = avx2 && src.width <= dst.width;
    const bool stream = stored_past_cache(std::size_t(dst.pitch) * std::size_t(dst.height));
    image_threaded_process<0>(QRect(0, 0, dst.width, dst.height), [=](const QRect& band) {
        std::vector<std::uint16_t> vertical(by_columns ? std::size_t(src.width) * 4 : 0);
        for (int y = band.top(); y <= band.bottom(); ++y) {
            const tap ty = float_tap(y, sy, src.height);
            const unsigned char* r0 = src.row(ty.i0);
            const unsigned char* r1 = src.row(ty.i1);
            unsigned char* out = dst.row(y);
            if (by_columns) {
                bilinear_kernels::row_avx2_from_columns(r0, r1, ty.weight, src.width, vertical.data(), column_taps,
                                                        weights, out, dst.width, stream);
                continue;
            }
            if (avx2) {
                bilinear_kernels::row_avx2(r0, r1, ty.weight, column_taps, weights, out, dst.width, stream);
                continue;
            }
            const __m128i row_weights = pair_weights(ty.weight);
            for (int x = 0; x < dst.width; ++x, out += 4) {
                const tap& tx = column_taps[x];
                const std::ptrdiff_t a = std::ptrdiff_t(tx.i0) * 4, b = std::ptrdiff_t(tx.i1) * 4;
                if (b == a + 4) {
                    const int value = blend_neighbours(r0 + a, r1 + a, row_weights, weights[x].v);
                    std::memcpy(out, &value, 4);
                    continue;
                }
                for (int c = 0; c < 4; ++c)
                    out[c] = static_cast<unsigned char>(blend(r0[a + c], r0[b + c], r1[a + c], r1[b + c], tx, ty));
            }
        }
    }, false);
}

void interpolate_1(const plane& src, const plane& dst)
{
    const float kx = float(src.width * 1024.0 / dst.width);
    const float ky = float(src.height * 1024.0 / dst.height);
    const int ox = dst.width / src.width - 480;
    const int oy = dst.height / src.height - 480;
    image_threaded_process<0>(QRect(0, 0, dst.width, dst.height), [=](const QRect& band) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            const tap ty = fixed_tap(y, ky, oy, src.height);
            const unsigned char* r0 = src.row(ty.i0);
            const unsigned char* r1 = src.row(ty.i1);
            unsigned char* out = dst.row(y);
            for (int x = 0; x < dst.width; ++x) {
                const tap tx = fixed_tap(x, kx, ox, src.width);
                out[x] = static_cast<unsigned char>(blend(r0[tx.i0], r0[tx.i1], r1[tx.i0], r1[tx.i1], tx, ty));
            }
        }
    }, false);
}

// Both paths; the intermediate is made only when averaging.
template<class MakeIntermediate>
void scale_planes(const plane& src, const plane& dst, int bpp, MakeIntermediate make_intermediate)
{
    if (dst.width <= src.width && dst.height <= src.height) {
        const plane mid = make_intermediate();
        if (!mid.base)
            return;
        if (bpp == 4)
            area_average<4>(src, mid, dst);
        else
            area_average<1>(src, mid, dst);
    } else if (bpp == 4) {
        interpolate_4(src, dst);
    } else {
        interpolate_1(src, dst);
    }
}

plane plane_of(const image_unified<image_freeimage>& image)
{
    return {image.data_ptr(), image.bytes_per_line(), image.width(), image.height()};
}

plane plane_of(image_unified<image_crossbreed>& image)
{
    return {image.data_ptr(), image.bytesPerLine(), image.width(), image.height()};
}

} // namespace

image_unified<image_freeimage> image_unified<image_freeimage>::scaled_bilinear(int w, int h) const
{
    return fresh_scaled(*this, &image_unified::scaled_bilinear_into, w, h);
}

void image_unified<image_freeimage>::scaled_bilinear_into(image_unified& into, int w, int h) const
{
    if (&into == this) {
        into = scaled_bilinear(w, h);
        return;
    }
    const int bpp = bytes_per_pixel();
    toolkit_assert(bpp == 1 || bpp == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bpp==1||bpp==4");
    const int tw = w < 1 ? 10 : w;
    const int th = h < 1 ? 10 : h;
    const bool scaled = width() > 0 && height() > 0;
    const bool kept = into.bitmap && into.bitmap != bitmap && into.width() == tw && into.height() == th
        && into.bytes_per_pixel() == 4;
    if (bpp == 1) {
        into = image_unified(image_freeimage(tw, th, pixel<1, unsigned char>{{0}}));
    } else if (scaled) {
        if (!kept) {
            into = image_unified();
            into.bitmap = freeimage_pixel_memory::allocate_uncleared(tw, th); // every pixel is scaled into
        }
    } else {
        into = image_unified(tw, th, false);
    }
    into.copy_impl_details(*this);
    into.copy_file_info(*this);
    if (!scaled || !into.bitmap)
        return;
    image_unified intermediate;
    scale_planes(plane_of(*this), plane_of(into), bpp, [&] {
        intermediate.bitmap = freeimage_pixel_memory::allocate_uncleared(tw, height()); // each row is reduced into
        return plane_of(intermediate);
    });
}

image_unified<image_crossbreed> image_unified<image_crossbreed>::scaled_bilinear(int w, int h) const
{
    return fresh_scaled(*this, &image_unified::scaled_bilinear_into, w, h);
}

void image_unified<image_crossbreed>::scaled_bilinear_into(image_unified& into, int w, int h) const
{
    if (&into == this) {
        into = scaled_bilinear(w, h);
        return;
    }
    const int bpp = depth() / 8;
    toolkit_assert(bpp == 1 || bpp == 4, __FILE__, __LINE__, __PRETTY_FUNCTION__, "bpp==1||bpp==4");
    const int tw = w < 1 ? 10 : w;
    const int th = h < 1 ? 10 : h;
    if (into.size() != QSize(tw, th) || into.format() != QImage::Format_ARGB32 || into.isNull())
        into = image_unified(tw, th, false);
    // Enlarging interpolates every pixel of the result, each band its own rows,
    // so the first touch of new memory is spread over the bands too; the
    // white stays for the other paths, which may leave pixels unwritten.
    const bool interpolated = width() > 0 && height() > 0 && !(tw <= width() && th <= height());
    if (!interpolated)
        into.QImage::fill(0xFFFFFFFFu);
    into.copy_file_info(*this);
    if (width() <= 0 || height() <= 0 || into.isNull())
        return;
    // The result is always 32-bit, so 8-bit sources are scaled as 32-bit pixels.
    const QImage source = bpp == 4 ? QImage(*this) : convertToFormat(QImage::Format_ARGB32);
    const plane src{const_cast<unsigned char*>(source.constBits()), source.bytesPerLine(), source.width(), source.height()};
    image_unified intermediate;
    scale_planes(src, plane_of(into), 4, [&] {
        intermediate = image_unified(tw, height(), false);
        return plane_of(intermediate);
    });
}

} // namespace vel
