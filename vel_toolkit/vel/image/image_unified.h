#pragma once

namespace vel {

// The image type of the program: a pixel storage plus what is known about the
// file it came from. Each storage has its own specialisation:
// image_unified_freeimage.h, image_unified_crossbreed.h, image_unified_simple.h.
template<class Impl>
class image_unified;

class image_freeimage;
class image_crossbreed;
template<int N, class T>
class image_simple;

} // namespace vel
