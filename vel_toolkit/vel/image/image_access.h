#pragma once

#include "pixel_argb.h"

namespace vel {

// A non-owning view of a pixel grid, valid while its image keeps its pixels.
template<class P>
struct image_access
{
    P* data = nullptr;
    int width = 0;
    int height = 0;
    int reserved = 0;
};

using image_access_argb32 = image_access<pixel_argb>;

} // namespace vel
