#include "display_kernel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float inv255 = 1.0f / 255.0f;

struct kernel_setup
{
    float chroma_factor = 1;
    float luminance_offset = 0;
    float contrast_factor = 1;
    std::uint32_t background = 0xFF000000u;
    bool hatching = false;
    bool table = false;
    bool layer = false;
    bool adjustments = false;
    int stripe_width = 3;
};

kernel_setup make_setup(const vel::image_access_argb32& source, bool no_clipping_hatch,
                        bool apply_display_table, bool include_drawing_layer, const display_kernel_input& in)
{
    kernel_setup s;
    float c = in.chroma;
    if (in.chroma_x8 && c > 0)
        c *= 8;
    float l = in.luminance;
    if (in.luminance_x8)
        l *= 8;
    s.chroma_factor = 1 + c / 1000;
    s.luminance_offset = l / 100000;
    s.contrast_factor = display_contrast_factor(in.contrast, in.contrast_x8);
    s.background = 0xFF000000u | (in.background_rgb & 0xFFFFFFu);
    s.hatching = in.hatching_button && !no_clipping_hatch;
    s.table = in.icc_button && apply_display_table && in.icc_lut;
    s.layer = include_drawing_layer && in.drawing_layer.data && in.drawing_layer.width == source.width &&
              in.drawing_layer.height == source.height && !in.reference_shown;
    s.adjustments = in.adjustments_on;
    s.stripe_width = std::max(1, 3 * int(std::lround(in.device_pixel_ratio)));
    return s;
}

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

std::uint32_t pack_channel(float v)
{
    // nearbyint rounds ties to even in the default rounding mode
    const float r = std::nearbyint(v * 255.0f);
    if (!(r > 0))
        return 0;
    return r >= 255 ? 255u : std::uint32_t(r);
}

void hatch(float& r, float& g, float& b, int x, int y, int stripe_width)
{
    const int q = (x + y) / stripe_width;
    const bool even = q % 2 == 0;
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

} // namespace

float display_contrast_factor(float contrast, bool x8)
{
    const float m = contrast * (x8 ? 255.0f : 31.0f);
    return (m + 255000.0f) * 259000.0f / ((259000.0f - m) * 255000.0f);
}

void calc_image(vel::image_access_argb32 source, vel::image_unified<vel::image_crossbreed>& dest,
                const QRect& tile, const QRect& area, bool no_clipping_hatch, bool apply_display_table,
                bool include_drawing_layer, const display_kernel_input& in)
{
    if (std::isinf(in.view_scale) || !source.data || dest.isNull())
        return;
    const kernel_setup s =
        make_setup(source, no_clipping_hatch, apply_display_table, include_drawing_layer, in);
    const QRect rows = tile.intersected(QRect(0, 0, dest.width(), dest.height()));
    unsigned char* dest_base = dest.data_ptr();
    const int dest_pitch = dest.bytes_per_line();
    const float area_left = float(area.left());
    const float area_right = float(area.right()) + 1;
    const float area_top = float(area.top());
    const float area_bottom = float(area.bottom()) + 1;

    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(dest_base + std::ptrdiff_t(y) * dest_pitch);
        float sy = float(y) * in.view_scale + in.view_offset_y;
        if (sy < 0)
            sy = std::ceil(sy);
        const bool row_inside = !(sy < area_top) && sy < area_bottom;
        for (int x = rows.left(); x <= rows.right(); ++x) {
            float sx = float(x) * in.view_scale + in.view_offset_x;
            if (sx < 0)
                sx = std::ceil(sx);
            if (!row_inside || sx < area_left || !(sx < area_right)) {
                out[x] = s.background;
                continue;
            }
            const std::ptrdiff_t index = std::ptrdiff_t(int(sx)) + std::ptrdiff_t(int(sy)) * source.width;
            const std::uint32_t p = source.data[index].value;
            float b = float(p & 0xFF) * inv255;
            float g = float((p >> 8) & 0xFF) * inv255;
            float r = float((p >> 16) & 0xFF) * inv255;
            float a = float(p >> 24) * inv255;

            if (s.layer) {
                const std::uint32_t lp = in.drawing_layer.data[index].value;
                const float la = float(lp >> 24) * inv255;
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

            const std::uint32_t alpha = std::uint32_t(a * 255.0f + 0.25f);

            if (s.adjustments) {
                const float mean = ((r + g) + b) / 3;
                const float lum = clamp01(mean + s.luminance_offset);
                r = clamp01((r - mean) * s.chroma_factor + lum);
                g = clamp01((g - mean) * s.chroma_factor + lum);
                b = clamp01((b - mean) * s.chroma_factor + lum);
                r = (r - 0.5f) * s.contrast_factor + 0.5f;
                g = (g - 0.5f) * s.contrast_factor + 0.5f;
                b = (b - 0.5f) * s.contrast_factor + 0.5f;
            }

            if (s.hatching)
                hatch(r, g, b, x, y, s.stripe_width);

            std::uint32_t rgb = pack_channel(r) << 16 | pack_channel(g) << 8 | pack_channel(b);
            if (s.table)
                rgb = in.icc_lut[rgb] & 0xFFFFFFu;
            out[x] = alpha << 24 | rgb;
        }
    }
}
