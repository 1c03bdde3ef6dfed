#pragma once

#include "image_crossbreed.h"
#include "image_file_info.h"
#include "image_unified.h"
#include "pixel_argb.h"

#include <QImage>
#include <QString>

namespace vel {

// The image for display, thumbnails and drawing.
template<>
class image_unified<image_crossbreed> : public image_crossbreed, public image_file_info
{
public:
    image_unified() = default;
    image_unified(int w, int h, bool fill_black);
    // An ARGB32 image with every pixel 0 (transparent black) whose memory
    // comes from the system already cleared: a page costs nothing until it is
    // written. For the large layers over a picture that stay mostly empty.
    static image_unified zeroed(int w, int h);
    image_unified(const QImage& src);
    image_unified(const image_unified& other);
    image_unified(image_unified&& other) noexcept = default;
    image_unified& operator=(const image_unified& other);
    image_unified& operator=(image_unified&& other) noexcept = default;
    ~image_unified() override = default;

    // Turns the image upright; codes 2 to 8 (6 counter-clockwise, 8 clockwise).
    void correct_orientation(int code, bool unused);

    void gamma(float g);
    void adjust_black_white(float percent);
    void fill(pixel_argb v);

    // Every pixel's blue, green and red multiplied by colour's, alpha kept.
    image_unified color_over(pixel_argb colour) const;

    // Nearest neighbour; an empty source comes back as a copy.
    image_unified scaled_fast(int w, int h) const;
    // Area average when shrinking, bilinear interpolation when enlarging.
    image_unified scaled_bilinear(int w, int h) const;
    // The same results written into `into`, whose pixel memory is kept when
    // it already has the result's size in ARGB32.
    void scaled_fast_into(image_unified& into, int w, int h) const;
    void scaled_bilinear_into(image_unified& into, int w, int h) const;

    // Box blur in place, edges repeated; 8-bit images are left alone, other
    // depths than 32 bits throw vel::exception.
    void blur_box(int radius, bool horizontal, bool vertical, int iterations);

    // One anti-aliased capsule segment of a stroke. The previous point (0, 0
    // for none) is where the stroke's previous segment started; the joint then
    // only gets the coverage that segment has not given. Negative previous
    // radius or hardness stand for this segment's.
    void draw_line(int x0, int y0, int x1, int y1, pixel_argb colour, float radius, float hardness, int previous_x,
                   int previous_y, float previous_radius, float previous_hardness, bool blend);

    // ---- loading and saving: owned by image_unified_crossbreed_load.cpp ----
    image_unified(const QString& path, bool skip_metadata, bool unused, bool correct_orientation);

    // As the FreeImage-backed load, decoded by Qt; TIFFs are not turned.
    bool load(const QString& path, bool skip_metadata, bool unused, bool correct_orientation);
    // ---- end of loading and saving ----
};

} // namespace vel
