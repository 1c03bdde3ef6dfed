#pragma once

#include "pixel_argb.h"

namespace vel {

// Reading rule of the crop copy: inside the source the source pixel, outside
// the fill colour.
struct policy_get_safe
{
    template<class Image>
    static pixel_argb get(const Image& source, int x, int y, pixel_argb fill)
    {
        if (x < 0 || y < 0 || x >= source.width() || y >= source.height())
            return fill;
        return source.get(x, y);
    }
};

} // namespace vel
