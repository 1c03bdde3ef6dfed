#pragma once

#include "vel/image/image_access.h"
#include "vel/image/image_unified_crossbreed.h"

#include <QRect>

#include <cstdint>

// What the per-pixel display kernel reads besides the source: the colour
// controls, the view switches, the sampling mapping, the background, the
// drawing layer and the display table. The window fills it from its widgets
// before the bands start; nothing in it may change while they run.
struct display_kernel_input
{
    // Fader values as the faders report them (contrast and chroma -1000..1000,
    // luminance -12500..12500).
    float contrast = 0;
    float chroma = 0;
    float luminance = 0;
    bool contrast_x8 = false;
    bool chroma_x8 = false;
    bool luminance_x8 = false;
    bool adjustments_on = true;   // the eye button
    bool hatching_button = false; // present and checked
    bool icc_button = false;
    std::uint32_t background_rgb = 0; // 0xRRGGBB of the view background
    float device_pixel_ratio = 1;     // of the view's viewport: sets the stripe width
    // Source position of destination pixel (0, 0) and source pixels per destination pixel.
    float view_offset_x = 0;
    float view_offset_y = 0;
    float view_scale = 1;
    // Non-premultiplied annotations of the source's size; data null for none.
    vel::image_access_argb32 drawing_layer;
    bool reference_shown = false;           // a reference slot, not the main image, is the source
    const std::uint32_t* icc_lut = nullptr; // 2^24 entries; null leaves colours as they are
};

// Computes one tile (destination pixels) of dest from source: nearest-neighbour
// sampling through the mapping inside area (source pixels, background outside),
// then layer, adjustments, clipping hatch and display table as the flags allow.
// Bands may run it in parallel on one dest; it must not share its pixels with
// another QImage (call data_ptr() once before the bands). Eight pixels at a
// time where the processor has AVX2, with the same results as calc_image_scalar.
void calc_image(vel::image_access_argb32 source, vel::image_unified<vel::image_crossbreed>& dest,
                const QRect& tile, const QRect& area, bool no_clipping_hatch, bool apply_display_table,
                bool include_drawing_layer, const display_kernel_input& in);

// The same, one pixel at a time: the reference of the vector rows.
void calc_image_scalar(vel::image_access_argb32 source, vel::image_unified<vel::image_crossbreed>& dest,
                       const QRect& tile, const QRect& area, bool no_clipping_hatch, bool apply_display_table,
                       bool include_drawing_layer, const display_kernel_input& in);

// The contrast factor for a contrast fader value (computed in floating point:
// the x8 range overflows 32-bit ints).
float display_contrast_factor(float contrast, bool x8);
