/*
 * Paints one straight brush stroke into a 32-bit image: a soft-edged capsule for radii above 1 and
 * a one-pixel line for radii below 4, so the radii between get both. The segment is clipped first,
 * a stroke is prepared from what remains, and each image row is then painted between the crossings
 * of a rectangle laid around the segment. Coverage runs from 0 to 1024. Where the stroke continues
 * a previous segment, only the coverage that one lacks is added, so joints do not build up twice.
 */
#include "image_unified_crossbreed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vel {

namespace {

struct segment
{
    int x0, y0, x1, y1;
};

// Cohen-Sutherland against [-m, w - 1 + m] x [-m, h - 1 + m]; false when nothing is left.
bool clip(segment& s, int w, int h, int m)
{
    // One bit for each side the point lies beyond: 1 left, 2 right, 4 above, 8 below. Two codes
    // that share a bit put the whole segment outside that side.
    const auto outcode = [&](int x, int y) {
        int code = x < -m ? 1 : (x > w - 1 + m ? 2 : 0);
        code |= y < -m ? 4 : (y > h - 1 + m ? 8 : 0);
        return code;
    };
    int c0 = outcode(s.x0, s.y0);
    int c1 = outcode(s.x1, s.y1);
    // Each pass moves one outside end onto a border line. The divisions below cannot meet a zero:
    // ends level with each other would share the bit and stop the loop. With w = 100 and m = 0,
    // (-50, 50) to (50, 50) has its first end moved to (0, 50).
    while ((c0 || c1) && !(c0 & c1)) {
        const bool first = c0 != 0;
        const int code = first ? c0 : c1;
        int x, y;
        if (code & 12) {
            y = code & 4 ? -m : h - 1 + m;
            x = int(float(s.x0) + float(s.x1 - s.x0) * float(y - s.y0) / float(s.y1 - s.y0));
        } else {
            x = code & 1 ? -m : w - 1 + m;
            y = int(float(s.y0) + float(s.y1 - s.y0) * float(x - s.x0) / float(s.x1 - s.x0));
        }
        if (first) {
            s.x0 = x, s.y0 = y;
            c0 = outcode(x, y);
        } else {
            s.x1 = x, s.y1 = y;
            c1 = outcode(x, y);
        }
    }
    return !(c0 | c1);
}

// Transparency of the capsule around a -> b at (x, y), 0 (solid) to 1024 (outside).
int transparency(int x, int y, int ax, int ay, int bx, int by, float radius, float hardness)
{
    const int dx = bx - ax, dy = by - ay;
    const int length2 = dx * dx + dy * dy;
    // Starts from a as the nearest point, which stays right for a zero-length segment and for
    // points before the start (t < 0).
    float nx = float(ax), ny = float(ay);
    if (length2 > 0) {
        const float t = float((x - ax) * dx + (y - ay) * dy) / float(length2);
        if (t > 1) {
            nx = float(bx), ny = float(by);
        } else if (t >= 0) {
            nx = float(ax) + t * float(dx), ny = float(ay) + t * float(dy);
        }
    }
    const float dist = std::sqrt((float(x) - nx) * (float(x) - nx) + (float(y) - ny) * (float(y) - ny));
    // Hardness stays below 1 so that 1 - h can be divided by. With radius 10 and hardness 0.5, a
    // distance of 7.5 gives 0.75 - 0.5 = 0.25, then 0.25 / 0.5 = 0.5, so 512.
    const float h = std::min(hardness, 0.9999f);
    float q = std::min(1.f, dist / radius) - h;
    if (q > 0)
        q = q / (1 - h);
    return int(std::clamp(q, 0.f, 1.f) * 1024);
}

// Puts colour on the pixel p with coverage r (0 to 1024). With blend all four channels move
// linearly towards the colour: 100 towards 200 at r = 512 gives 150. Without it the colour is laid
// over the pixel by its alpha.
void mix(std::uint8_t* p, pixel_argb colour, int r, bool blend)
{
    const std::uint8_t c[4] = {colour.b(), colour.g(), colour.r(), colour.a()};
    if (blend) {
        for (int i = 0; i < 4; ++i)
            p[i] = std::uint8_t((p[i] * (1024 - r) + c[i] * r) / 1024);
        return;
    }
    // A fully transparent colour works as an eraser: it lowers the alpha and leaves the colour
    // channels.
    if (c[3] == 0) {
        p[3] = std::uint8_t((p[3] * (1024 - r)) / 1024);
        return;
    }
    const std::uint8_t a = std::uint8_t(int(float(r) / 1024.f * float(c[3])));
    const float w = float(a) / 255.f;
    if (w > 0.999f) {
        p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = a;
        return;
    }
    // Only a = 0 falls below this bound. Leaving here also keeps w + v above zero for the division
    // when the pixel itself is transparent.
    if (w < 0.001f)
        return;
    const float v = (1 - w) * (float(p[3]) / 255.f);
    const float k = 1 / (w + v);
    for (int i = 0; i < 3; ++i)
        p[i] = std::uint8_t(int((float(c[i]) * w + float(p[i]) * v) * k));
    p[3] = std::uint8_t(int((w + v) * 255));
}

// Crossings of row y with the polygon's edges (half-open rule), ascending.
void row_crossings(const std::array<std::array<long, 2>, 4>& q, int y, std::vector<long>& out)
{
    out.clear();
    static constexpr int order[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
    for (const auto& edge : order) {
        const auto& a = q[std::size_t(edge[0])];
        const auto& b = q[std::size_t(edge[1])];
        // Counting only one end of each edge makes a shared corner count once and skips level
        // edges, whose height of 0 would be the divisor. A box from row 10 to row 20 is crossed in
        // rows 11 to 20.
        if ((a[1] < y && b[1] >= y) || (b[1] < y && a[1] >= y)) {
            const double x = double(a[0]) + double(b[0] - a[0]) * double(y - a[1]) / double(b[1] - a[1]);
            out.push_back(std::lround(x));
        }
    }
    std::sort(out.begin(), out.end());
}

// The x range of row y that certainly lies within solid of the segment a -> b
// (unit direction u, length len): the row's chord of the capsule, shrunk by
// half a pixel at each end. Empty when begin >= end.
std::pair<int, int> solid_span(int y, float ax, float ay, float bx, float by, float ux, float uy, float len, float solid)
{
    float lo = 1e30f, hi = -1e30f;
    const auto take = [&](float a, float b) {
        if (a <= b)
            lo = std::min(lo, a), hi = std::max(hi, b);
    };
    // The chords of the two end discs and of the strip between them join into one range, because a
    // capsule is convex.
    for (const auto& [cx, cy] : {std::pair{ax, ay}, std::pair{bx, by}}) {
        const float dy = float(y) - cy;
        if (std::abs(dy) <= solid) {
            const float half = std::sqrt(solid * solid - dy * dy);
            take(cx - half, cx + half);
        }
    }
    if (len > 0) {
        // X * ux + Y * uy in [0, len] and X * uy - Y * ux in [-solid, solid], X = x - ax, Y = y - ay.
        const float Y = float(y) - ay;
        float a = -1e30f, b = 1e30f;
        const auto limit = [&](float k, float c, float from, float to) {
            // The bound does not depend on x here, so the row meets it everywhere or nowhere; the
            // reversed range is one that take ignores.
            if (k == 0) {
                if (c < from || c > to)
                    a = 1e30f, b = -1e30f;
                return;
            }
            float p = (from - c) / k, q = (to - c) / k;
            if (p > q)
                std::swap(p, q);
            a = std::max(a, p), b = std::min(b, q);
        };
        limit(ux, Y * uy, 0, len);
        limit(uy, -Y * ux, -solid, solid);
        take(ax + a, ax + b);
    }
    if (lo > hi)
        return {0, 0};
    // For lo = 10.2 and hi = 20.6 this gives 11 and 20, so pixels 11 to 19.
    return {int(std::ceil(lo + 0.5f)), int(std::floor(hi - 0.5f))};
}

// Symmetric Bresenham from both ends, storing the colour as it is.
void core_line(QImage& image, segment s, pixel_argb colour)
{
    // put writes without a bounds check, so both ends must lie inside the image.
    if (!clip(s, image.width(), image.height(), 0))
        return;
    const int dx = s.x1 - s.x0, dy = s.y1 - s.y0;
    const int ax = std::abs(dx), ay = std::abs(dy);
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const bool x_major = ax >= ay;
    const int major = x_major ? ax : ay, minor = x_major ? ay : ax;
    const auto put = [&](int x, int y) {
        reinterpret_cast<std::uint32_t*>(image.scanLine(y))[x] = colour.value;
    };
    int x = s.x0, y = s.y0;
    int decision = 2 * minor - major;
    // Each pass sets a pixel and its mirror image from the other end; an even major length leaves
    // one middle pixel for after the loop. From (0, 0) to (4, 2) the passes set (0, 0), (4, 2),
    // (1, 1), (3, 1), and (2, 1) comes last.
    for (int i = 0; i < (major + 1) / 2; ++i) {
        put(x, y);
        put(s.x1 - (x - s.x0), s.y1 - (y - s.y0));
        if (decision >= 0) {
            x += sx, y += sy;
            decision += 2 * (minor - major);
        } else {
            (x_major ? x : y) += x_major ? sx : sy;
            decision += 2 * minor;
        }
    }
    if (major % 2 == 0)
        put(x, y);
}

// One capsule segment, ready to paint row by row.
struct stroke
{
    // draw_line fills these fields by position, so their order matters, and prepare() must run
    // before paint_row().
    segment s;
    pixel_argb colour;
    float radius, hardness;
    bool blend;
    bool has_previous;
    int previous_x, previous_y;
    float previous_radius, previous_hardness;
    float ux = 1, uy = 0, len = 0, solid = 0;
    std::array<std::array<long, 2>, 4> corners{};

    void prepare()
    {
        const int dx = s.x1 - s.x0, dy = s.y1 - s.y0;
        len = float(std::sqrt(double(dx * dx + dy * dy)));
        // A zero-length segment keeps the default direction (1, 0), so its rectangle becomes a
        // square around the point.
        if (len > 0)
            ux = float(dx) / len, uy = float(dy) / len;
        solid = std::min(hardness, 0.9999f) * radius;
        // The rectangle around the segment, extended by radius + 1 along it and to both sides.
        const float d = radius + 1;
        const auto corner = [](float x, float y) { return std::array<long, 2>{std::lroundf(x), std::lroundf(y)}; };
        corners = {corner(float(s.x0) - d * ux + d * uy, float(s.y0) - d * uy - d * ux),
                   corner(float(s.x1) + d * ux + d * uy, float(s.y1) + d * uy - d * ux),
                   corner(float(s.x1) + d * ux - d * uy, float(s.y1) + d * uy + d * ux),
                   corner(float(s.x0) - d * ux - d * uy, float(s.y0) - d * uy + d * ux)};
    }

    // Coverage to add at (x, y), 1 to 1024, or 0 to leave the pixel alone. With a
    // previous segment only what it has not covered yet is added.
    int weight(int x, int y) const
    {
        const int t = transparency(x, y, s.x0, s.y0, s.x1, s.y1, radius, hardness);
        const float r2 = previous_radius < 0 ? radius : previous_radius;
        if (!has_previous || r2 <= 1)
            return t > 1023 ? 0 : 1024 - t;
        if (t < 1)
            return 1024;
        const float h2 = std::min(previous_hardness < 0 ? hardness : previous_hardness, 0.9999f);
        // The previous segment is taken to meet this one at its start. It left u of the
        // background, and t should remain, so the share to add is (u - t) / u: u = 512 and t = 256
        // give 512, half of what is left.
        const int u = transparency(x, y, s.x0, s.y0, previous_x, previous_y, r2, h2);
        if (u == 0)
            return 0;
        return std::max(0, int(float(u - t) / float(u) * 1024));
    }

    void paint_row(unsigned char* row, int y, int w, std::vector<long>& crossings) const
    {
        row_crossings(corners, y, crossings);
        // Blending at full coverage gives the colour itself: the solid span needs no distances.
        const auto [solid_begin, solid_end] =
            blend ? solid_span(y, float(s.x0), float(s.y0), float(s.x1), float(s.y1), ux, uy, len, solid) : std::pair{0, 0};
        auto* pixels = reinterpret_cast<std::uint32_t*>(row);
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            if (crossings[i] >= w)
                break;
            if (crossings[i + 1] <= 0)
                continue;
            const int begin = int(std::max(crossings[i], 0L)), end = int(std::min(crossings[i + 1], long(w)));
            for (int x = begin; x < end; ++x) {
                if (x >= solid_begin && x < solid_end) {
                    const int stop = std::min(end, solid_end);
                    std::fill(pixels + x, pixels + stop, colour.value);
                    // The loop's own increment then moves on to the first pixel after the filled
                    // run.
                    x = stop - 1;
                } else if (const int r = weight(x, y); r > 0) {
                    mix(row + std::ptrdiff_t(x) * 4, colour, r, blend);
                }
            }
        }
    }
};

} // namespace

void image_unified<image_crossbreed>::draw_line(int x0, int y0, int x1, int y1, pixel_argb colour, float radius,
                                                float hardness, int previous_x, int previous_y, float previous_radius,
                                                float previous_hardness, bool blend)
{
    if (isNull() || depth() != 32)
        return;
    segment s{x0, y0, x1, y1};
    // A centre line up to radius outside the image can still reach into it with its edge, hence
    // the margin.
    if (!clip(s, width(), height(), int(radius)))
        return;
    if (radius > 1) {
        // A previous point of (0, 0) stands for no previous segment.
        stroke st{s, colour, radius, hardness, blend, previous_x != 0 || previous_y != 0, previous_x, previous_y,
                  previous_radius, previous_hardness};
        st.prepare();
        std::vector<long> crossings;
        crossings.reserve(4);
        for (int y = 0; y < height(); ++y)
            st.paint_row(scanLine(y), y, width(), crossings);
    }
    // Takes the ends as given, since s may have been clipped to the wider margin; core_line clips
    // to the image itself.
    if (radius < 4)
        core_line(*this, segment{x0, y0, x1, y1}, colour);
}

} // namespace vel
