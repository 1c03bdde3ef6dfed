#pragma once

#include "image_unified.h"

namespace vel {

// Box blur of a 32-bit image: the instruction-set variant is chosen once per process.
template<class Impl>
void blur_box_bpp4(image_unified<Impl>& img, int radius, bool horizontal, bool vertical, int iterations);

template<>
void blur_box_bpp4<image_crossbreed>(image_unified<image_crossbreed>& img, int radius, bool horizontal, bool vertical,
                                     int iterations);

void blur_box_bpp4_sse2_crossbreed(image_unified<image_crossbreed>& img, int radius, bool horizontal, bool vertical,
                                   int iterations);
void blur_box_bpp4_avx2_crossbreed(image_unified<image_crossbreed>& img, int radius, bool horizontal, bool vertical,
                                   int iterations);

} // namespace vel
