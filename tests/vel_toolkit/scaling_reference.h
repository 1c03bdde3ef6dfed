#pragma once

#include "image_test_helpers.h"

namespace bl::test {

// Plain scalar versions of the scaling kernels, one pixel at a time, written
// straight from their formulas; `channels` is 4 (ARGB pixels) or 1 (grey samples).
pixel_rows fast_freeimage_reference(const pixel_rows& source, int w, int h);
pixel_rows fast_crossbreed_reference(const pixel_rows& source, int w, int h);
pixel_rows bilinear_reference(const pixel_rows& source, int w, int h, int channels);

} // namespace bl::test
