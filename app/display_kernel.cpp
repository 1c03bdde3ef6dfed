/*
 * Paints a tile of the view by mapping destination pixels back to source pixels and running the
 * ones found through layer, adjustments, hatch and display table. Both entry points start with
 * prepare(), which checks the images, clips the tile and has make_setup() turn the raw input into
 * factors and flags. calc_image_scalar() then samples and computes pixel by pixel. calc_image()
 * looks up the columns once per tile, hands rows to row_avx2() and finishes what is left of them
 * with pixel(), so both paths must keep the same arithmetic. The one thing kept between calls is a
 * column table per thread.
 */
#include "display_kernel.h"

#include "display_kernel_rows.h"

#include "vel/image/simd_availability.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr float inv255 = 1.0f / 255.0f;

display_kernel_rows make_setup(const vel::image_access_argb32& source, bool no_clipping_hatch,
                               bool apply_display_table, bool include_drawing_layer, const display_kernel_input& in)
{
    display_kernel_rows s;
    // The x8 switch scales positive chroma alone: -1000 already gives a factor of 1 - 1 = 0, pure
    // grey, and eight times that would give -7 and turn the colours around. At +1000 with x8 the
    // factor is 9.
    float c = in.chroma;
    if (in.chroma_x8 && c > 0)
        c *= 8;
    float l = in.luminance;
    if (in.luminance_x8)
        l *= 8;
    // Luminance 12500 becomes an offset of 0.125, or 1.0 with x8, which is the whole channel
    // range.
    s.chroma_factor = 1 + c / 1000;
    s.luminance_offset = l / 100000;
    s.contrast_factor = display_contrast_factor(in.contrast, in.contrast_x8);
    s.background = 0xFF000000u | (in.background_rgb & 0xFFFFFFu);
    s.hatching = in.hatching_button && !no_clipping_hatch;
    // A null table clears the flag here, so the pixel steps index icc_lut without a check of their
    // own.
    s.table = in.icc_button && apply_display_table && in.icc_lut;
    // The layer is read with the source's own index and row width, so a layer of another size has
    // to be left out.
    s.layer = include_drawing_layer && in.drawing_layer.data && in.drawing_layer.width == source.width &&
              in.drawing_layer.height == source.height && !in.reference_shown;
    s.adjustments = in.adjustments_on;
    // At least 1, because display_hatch() divides by it: a ratio of 0.4 rounds to 0 and would give
    // width 0. A ratio of 2 gives 6.
    s.stripe_width = std::max(1, 3 * int(std::lround(in.device_pixel_ratio)));
    s.icc_lut = in.icc_lut;
    return s;
}

float clamp01(float v)
{
    // A NaN fails both comparisons and comes out unchanged; pack_channel() later makes it 0.
    return std::clamp(v, 0.0f, 1.0f);
}

std::uint32_t pack_channel(float v)
{
    // nearbyint rounds ties to even in the default rounding mode
    const float r = std::nearbyint(v * 255.0f);
    // Written as a negation so that NaN lands here too; converting it to an integer would be
    // undefined.
    if (!(r > 0))
        return 0;
    return r >= 255 ? 255u : std::uint32_t(r);
}

// Where destination pixels sample the source along one axis: the source
// coordinate of destination d, rounded towards zero, when inside [begin, end).
struct axis_sampling
{
    float scale;
    float offset;
    float begin;
    float end;

    // Returns false and leaves source alone when the coordinate is outside. Rounding goes towards
    // zero on both sides: with begin 0, -0.75 becomes 0 and is inside, while -1.25 becomes -1 and
    // is outside.
    bool sample(int d, int& source) const
    {
        float s = float(d) * scale + offset;
        if (s < 0)
            s = std::ceil(s);
        // Tested while still a float, before the conversion to int, so huge values and NaN are
        // turned away first.
        if (s < begin || !(s < end))
            return false;
        source = int(s);
        return true;
    }
};

struct sampling
{
    axis_sampling x;
    axis_sampling y;
};

// What a call works with: the sampling, the setup and the destination rows.
struct kernel_call
{
    sampling at;
    display_kernel_rows s;
    QRect rows;
    unsigned char* dest_base = nullptr;
    int dest_pitch = 0;

    std::uint32_t* row(int y) const
    {
        // The pitch counts bytes, hence the byte pointer; the widening keeps y * pitch from
        // overflowing an int in large images.
        return reinterpret_cast<std::uint32_t*>(dest_base + std::ptrdiff_t(y) * dest_pitch);
    }
};

// Nothing when nothing is to be computed.
std::optional<kernel_call> prepare(const vel::image_access_argb32& source,
                                   vel::image_unified<vel::image_crossbreed>& dest, const QRect& tile,
                                   const QRect& area, bool no_clipping_hatch, bool apply_display_table,
                                   bool include_drawing_layer, const display_kernel_input& in)
{
    // An infinite scale would give NaN at destination 0. In all three cases the destination keeps
    // its old pixels.
    if (std::isinf(in.view_scale) || !source.data || dest.isNull())
        return std::nullopt;
    kernel_call call;
    // QRect's right() and bottom() are the last pixel inside, so the exclusive end is one more: an
    // area 100 wide from 0 ends at 100, and 99.7 still samples column 99.
    call.at.x = {in.view_scale, in.view_offset_x, float(area.left()), float(area.right()) + 1};
    call.at.y = {in.view_scale, in.view_offset_y, float(area.top()), float(area.bottom()) + 1};
    call.s = make_setup(source, no_clipping_hatch, apply_display_table, include_drawing_layer, in);
    // Clipping keeps x and y at 0 or above, which the column table and the stripe arithmetic rely
    // on.
    call.rows = tile.intersected(QRect(0, 0, dest.width(), dest.height()));
    call.dest_base = dest.data_ptr();
    call.dest_pitch = dest.bytes_per_line();
    return call;
}

const std::uint32_t* row_of(const vel::pixel_argb* data, int width, int y)
{
    return data ? reinterpret_cast<const std::uint32_t*>(data) + std::ptrdiff_t(y) * width : nullptr;
}

} // namespace

// Stripes follow x + y, so they run diagonally. With width 3, pixel (4, 5) has q = 3: white or
// black stays as it is there, and a partly clipped colour gets the red stripe, (1, 0.5, 0.2)
// becoming (1, 0.25, 0.1).
void display_hatch(float& r, float& g, float& b, int x, int y, int stripe_width)
{
    const int q = (x + y) / stripe_width;
    const bool even = q % 2 == 0;
    // Fully white and fully black must be tested before the partial case, whose condition they
    // meet as well. Contrast can push channels outside 0..1, so the tests are inequalities.
    if (b >= 0.999f && g >= 0.999f && r >= 0.999f) {
        if (even) {
            r = 1;
            g = 0;
            b = 0;
        }
    } else if (b <= 0.001f && g <= 0.001f && r <= 0.001f) {
        if (even) {
            r = 0.5f;
            g = 0;
            b = 0;
        }
    } else if (std::min({b, g, r}) <= 0.001f || std::max({b, g, r}) >= 0.999f) {
        r *= 0.5f;
        g *= 0.5f;
        b *= 0.5f;
        switch (q % 3) {
        case 0:
            r += 0.5f;
            break;
        case 1:
            g += 0.5f;
            break;
        default:
            b += 0.5f;
            break;
        }
    }
}

std::uint32_t display_kernel_rows::pixel(std::uint32_t p, std::uint32_t lp, int x, int y) const
{
    float b = float(p & 0xFF) * inv255;
    float g = float((p >> 8) & 0xFF) * inv255;
    float r = float((p >> 16) & 0xFF) * inv255;
    float a = float(p >> 24) * inv255;

    if (layer) {
        const float la = float(lp >> 24) * inv255;
        // Skipping empty layer pixels also keeps a2 above zero for the divisions.
        if (la > 0) {
            const float lb = float(lp & 0xFF) * inv255;
            const float lg = float((lp >> 8) & 0xFF) * inv255;
            const float lr = float((lp >> 16) & 0xFF) * inv255;
            const float under = a * (1 - la);
            const float a2 = la + under;
            b = (lb + b * under) / a2;
            g = (lg + g * under) / a2;
            r = (lr + r * under) / a2;
            a = a2;
        }
    }

    // The quarter lifts a product that float rounding left just under a whole number, so 199.99999
    // still gives 200, without rounding 127.6 up to 128.
    const std::uint32_t alpha = std::uint32_t(a * 255.0f + 0.25f);

    // Chroma stretches each channel's distance from the mean: (0.6, 0.3, 0.3) has mean 0.4 and
    // with factor 2 becomes (0.8, 0.2, 0.2). Contrast then pivots on 0.5 and is left unclamped, so
    // the hatch sees how far a channel overshoots.
    if (adjustments) {
        const float mean = ((r + g) + b) / 3;
        const float lum = clamp01(mean + luminance_offset);
        r = clamp01((r - mean) * chroma_factor + lum);
        g = clamp01((g - mean) * chroma_factor + lum);
        b = clamp01((b - mean) * chroma_factor + lum);
        r = (r - 0.5f) * contrast_factor + 0.5f;
        g = (g - 0.5f) * contrast_factor + 0.5f;
        b = (b - 0.5f) * contrast_factor + 0.5f;
    }

    // Comes after the adjustments, so clipping they cause is marked, and before the table, so the
    // stripe colours are converted too.
    if (hatching)
        display_hatch(r, g, b, x, y, stripe_width);

    std::uint32_t rgb = pack_channel(r) << 16 | pack_channel(g) << 8 | pack_channel(b);
    if (table)
        rgb = icc_lut[rgb] & 0xFFFFFFu;
    return alpha << 24 | rgb;
}

float display_contrast_factor(float contrast, bool x8)
{
    // Fader 0 gives factor 1. At 1000 the factor is about 1.27, or 129.5 with x8; at -1000 with x8
    // it is 0, flat mid-grey. Within the fader range the divisor stays positive, at least 4000 *
    // 255000.
    const float m = contrast * (x8 ? 255.0f : 31.0f);
    return (m + 255000.0f) * 259000.0f / ((259000.0f - m) * 255000.0f);
}

void calc_image_scalar(vel::image_access_argb32 source, vel::image_unified<vel::image_crossbreed>& dest,
                       const QRect& tile, const QRect& area, bool no_clipping_hatch, bool apply_display_table,
                       bool include_drawing_layer, const display_kernel_input& in)
{
    const auto call =
        prepare(source, dest, tile, area, no_clipping_hatch, apply_display_table, include_drawing_layer, in);
    if (!call)
        return;
    const sampling& at = call->at;
    const display_kernel_rows& s = call->s;
    const QRect& rows = call->rows;
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        std::uint32_t* out = call->row(y);
        int sy = 0;
        const bool row_inside = at.y.sample(y, sy);
        for (int x = rows.left(); x <= rows.right(); ++x) {
            int sx = 0;
            if (!row_inside || !at.x.sample(x, sx)) {
                out[x] = s.background;
                continue;
            }
            const std::ptrdiff_t index = std::ptrdiff_t(sx) + std::ptrdiff_t(sy) * source.width;
            const std::uint32_t lp = s.layer ? in.drawing_layer.data[index].value : 0;
            out[x] = s.pixel(source.data[index].value, lp, x, y);
        }
    }
}

void calc_image(vel::image_access_argb32 source, vel::image_unified<vel::image_crossbreed>& dest,
                const QRect& tile, const QRect& area, bool no_clipping_hatch, bool apply_display_table,
                bool include_drawing_layer, const display_kernel_input& in)
{
    if (!vel::simd_availability::instance().avx2) {
        calc_image_scalar(source, dest, tile, area, no_clipping_hatch, apply_display_table, include_drawing_layer,
                          in);
        return;
    }
    const auto call =
        prepare(source, dest, tile, area, no_clipping_hatch, apply_display_table, include_drawing_layer, in);
    // Past this point rows.right() is at least 0, so the column table has an entry to hold.
    if (!call || call->rows.isEmpty())
        return;
    const sampling& at = call->at;
    const display_kernel_rows& s = call->s;
    const QRect& rows = call->rows;

    // Every row samples the same source columns: found once, indexed by destination x.
    thread_local std::vector<int> column_table;
    // Sized up to the right edge, not to the tile's width; entries left of the tile may hold
    // values of an earlier call and are not read.
    column_table.resize(std::size_t(rows.right()) + 1);
    int* columns = column_table.data();
    for (int x = rows.left(); x <= rows.right(); ++x)
        if (!at.x.sample(x, columns[x]))
            columns[x] = -1;

    // sy and inside run one row ahead of the loop, so that row_avx2() can be told which source row
    // comes next.
    int sy = 0;
    bool inside = at.y.sample(rows.top(), sy);
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        std::uint32_t* out = call->row(y);
        const int row_sy = sy;
        const bool row_inside = inside;
        inside = y < rows.bottom() && at.y.sample(y + 1, sy);
        if (!row_inside) {
            std::fill(out + rows.left(), out + rows.right() + 1, s.background);
            continue;
        }
        const std::uint32_t* source_row = row_of(source.data, source.width, row_sy);
        const std::uint32_t* layer_row = s.layer ? row_of(in.drawing_layer.data, source.width, row_sy) : nullptr;
        // Null when zooming in repeats the same source row, as there is nothing new to fetch.
        const std::uint32_t* next_row = inside && sy != row_sy ? row_of(source.data, source.width, sy) : nullptr;
        // The vector part returns the first x it did not do: a tile of 100 columns from 0 leaves
        // 96 to 99 to pixel().
        for (int x = s.row_avx2(source_row, layer_row, next_row, columns, rows.left(), rows.right() + 1, y, out);
             x <= rows.right(); ++x)
            out[x] = columns[x] < 0 ? s.background
                                    : s.pixel(source_row[columns[x]], layer_row ? layer_row[columns[x]] : 0, x, y);
    }
}
