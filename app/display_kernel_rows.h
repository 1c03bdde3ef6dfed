#pragma once

#include <cstdint>

// What the display kernel derives from its input before the pixels, and the
// rows of its vector variant. The vector rows give the same pixels as the
// scalar steps, bit for bit: the same float operations in the same order,
// without fused multiply-adds.
struct display_kernel_rows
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
    const std::uint32_t* icc_lut = nullptr;

    // Destination pixels [x_begin, x_end) of row y, in groups of eight: out and
    // columns are indexed by destination x, columns holding the source column
    // of each pixel (-1 outside the area); source_row and layer_row the row
    // sampled, next_row the row the next destination row samples (null for
    // none), asked for from memory meanwhile. Returns where it stopped: the
    // rest is fewer than eight pixels.
    int row_avx2(const std::uint32_t* source_row, const std::uint32_t* layer_row, const std::uint32_t* next_row,
                 const int* columns, int x_begin, int x_end, int y, std::uint32_t* out) const;

    // One pixel p (with its layer pixel lp when layer) at destination x, y.
    std::uint32_t pixel(std::uint32_t p, std::uint32_t lp, int x, int y) const;
};

// The clipping hatch of one pixel's channels.
void display_hatch(float& r, float& g, float& b, int x, int y, int stripe_width);
