/*
 * Computes with plain loops the pixels that the scaling code is expected to produce. The two fast
 * references pick one source pixel for each target pixel; bilinear_reference() averages areas when
 * neither side grows and otherwise blends four neighbours. Rounding, truncation and float
 * precision are part of the expected result, so an expression rewritten into a mathematically
 * equal one can change pixels.
 */
#include "scaling_reference.h"

#include <algorithm>
#include <cmath>

namespace bl::test {

namespace {

int width_of(const pixel_rows& rows)
{
    return rows.isEmpty() ? 0 : int(rows[0].size());
}

int channel(std::uint32_t pixel, int c)
{
    return int(pixel >> (8 * c) & 0xFFu);
}

pixel_rows blank(int w, int h)
{
    return pixel_rows(h, QList<std::uint32_t>(w, 0));
}

// One channel of a line of S samples averaged down to N samples.
QList<int> average_line(const QList<int>& in, int N)
{
    const int S = int(in.size());
    QList<int> out;
    int k = 0;
    // Counts in units where a source sample is worth N and a target sample needs S; g is what the
    // current target still lacks. For {10, 20, 30} down to 2, the first takes 10 and half of 20,
    // and 20 * 2/3 rounds to 13; the other half of 20 and 30 give 40 * 2/3, rounded to 27.
    int g = S;
    float acc = 0.f;
    const float ratio = float(N) / float(S);
    const auto sample = [&](int i) { return float(in[std::min(i, S - 1)]); };
    for (int j = 0; j < N; ++j) {
        for (; g >= N; g -= N, ++k)
            acc += sample(k);
        if (g > 0) {
            acc += sample(k) * (float(g) / float(N));
            g -= N;
        }
        out.append(int(std::round(acc * ratio)));
        acc = 0.f;
        if (g != 0) {
            acc = sample(k) * (float(-g) / float(N));
            ++k;
        }
        g += S;
    }
    return out;
}

pixel_rows area_average(const pixel_rows& source, int w, int h, int channels)
{
    const int sw = width_of(source);
    const int sh = int(source.size());
    // Lines are reduced first and rounded to whole numbers here, then the columns; the other order
    // could round differently.
    pixel_rows mid = blank(w, sh);
    pixel_rows out = blank(w, h);
    for (int c = 0; c < channels; ++c) {
        for (int y = 0; y < sh; ++y) {
            QList<int> line;
            for (int x = 0; x < sw; ++x)
                line.append(channel(source[y][x], c));
            const QList<int> reduced = average_line(line, w);
            for (int x = 0; x < w; ++x)
                mid[y][x] |= std::uint32_t(reduced[x]) << (8 * c);
        }
        for (int x = 0; x < w; ++x) {
            QList<int> line;
            for (int y = 0; y < sh; ++y)
                line.append(channel(mid[y][x], c));
            const QList<int> reduced = average_line(line, h);
            for (int y = 0; y < h; ++y)
                out[y][x] |= std::uint32_t(reduced[y]) << (8 * c);
        }
    }
    return out;
}

// Two neighbouring source indexes and the weight of i1 in 256ths; at the last sample both indexes
// are the same.
struct sample_at
{
    int i0, i1, weight;
};

sample_at float_position(int d, float scale, int size)
{
    // Target 3 at scale 0.5 lies at 1.5: samples 1 and 2, weight 128.
    const float f = float(d) * scale;
    const int i0 = int(f);
    return {i0, i0 < size - 1 ? i0 + 1 : i0, int((f - float(i0)) * 256.f)};
}

sample_at fixed_position(int d, float k, int offset, int size)
{
    // Positions count in 1024ths: the upper bits are the index, the top eight of the ten fraction
    // bits the weight. From 4 to 8 samples, k is 512 and offset -478, so target 3 gives 1536 - 478
    // = 1058: index 1, weight 8.
    const int p = std::max(int(std::trunc(float(d) * k)) + offset, 0);
    const int i0 = std::min(p >> 10, size - 1);
    return {i0, i0 < size - 1 ? i0 + 1 : i0, (p >> 2) & 255};
}

int blend(int p00, int p10, int p01, int p11, int wx, int wy)
{
    // Blends vertically first, and each shift drops the fraction: 100 and 101 at equal weights
    // give 100.
    const int left = (p00 * (256 - wy) + p01 * wy) >> 8;
    const int right = (p10 * (256 - wy) + p11 * wy) >> 8;
    return (left * (256 - wx) + right * wx) >> 8;
}

pixel_rows interpolate(const pixel_rows& source, int w, int h, int channels)
{
    const int sw = width_of(source);
    const int sh = int(source.size());
    const float sx = float(sw) / float(w), sy = float(sh) / float(h);
    const float kx = float(sw * 1024.0 / w), ky = float(sh * 1024.0 / h);
    // Whole-number division: enlarging 4 to 8 gives 2 - 480, and a side that shrinks gives -480.
    const int ox = w / sw - 480, oy = h / sh - 480;
    pixel_rows out = blank(w, h);
    for (int y = 0; y < h; ++y) {
        const sample_at ty = channels == 4 ? float_position(y, sy, sh) : fixed_position(y, ky, oy, sh);
        for (int x = 0; x < w; ++x) {
            const sample_at tx = channels == 4 ? float_position(x, sx, sw) : fixed_position(x, kx, ox, sw);
            for (int c = 0; c < channels; ++c) {
                const int v = blend(channel(source[ty.i0][tx.i0], c), channel(source[ty.i0][tx.i1], c),
                                    channel(source[ty.i1][tx.i0], c), channel(source[ty.i1][tx.i1], c), tx.weight,
                                    ty.weight);
                out[y][x] |= std::uint32_t(v) << (8 * c);
            }
        }
    }
    return out;
}

} // namespace

pixel_rows fast_freeimage_reference(const pixel_rows& source, int w, int h)
{
    const int sw = width_of(source);
    const int sh = int(source.size());
    if (sw <= 2 || sh <= 2)
        return source;
    w = w < 1 ? 10 : w;
    h = h < 1 ? 10 : h;
    // The step is kept in whole 1024ths, and 1536 adds one and a half pixels. From 8 to 4 pixels
    // the step is 2048, which picks 1, 3, 5 and 7; the limit keeps the last picks inside the
    // source.
    const long long kx = sw * 1024LL / w, ky = sh * 1024LL / h;
    pixel_rows out = blank(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[y][x] = source[std::min<long long>((ky * y + 1536) / 1024, sh - 1)]
                              [std::min<long long>((kx * x + 1536) / 1024, sw - 1)];
    return out;
}

pixel_rows fast_crossbreed_reference(const pixel_rows& source, int w, int h)
{
    const int sw = width_of(source);
    const int sh = int(source.size());
    if (sw < 1 || sh < 1)
        return source;
    w = w < 2 ? 1 : w;
    h = h < 2 ? 1 : h;
    const float sx = float(sw) / float(w), sy = float(sh) / float(h);
    pixel_rows out = blank(w, h);
    // No offset here: from 8 to 4 pixels this picks 0, 2, 4 and 6.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[y][x] = source[std::min(int(sy * float(y)), sh - 1)][std::min(int(sx * float(x)), sw - 1)];
    return out;
}

pixel_rows bilinear_reference(const pixel_rows& source, int w, int h, int channels)
{
    w = w < 1 ? 10 : w;
    h = h < 1 ? 10 : h;
    // One side growing is enough for interpolation, even when the other side shrinks.
    if (w <= width_of(source) && h <= int(source.size()))
        return area_average(source, w, h, channels);
    return interpolate(source, w, h, channels);
}

} // namespace bl::test
