#pragma once

namespace vel {

// Per-channel factors in the order red, green, blue, alpha; not limited to 1.
struct pixel_argb_float
{
    float r = 1.f;
    float g = 1.f;
    float b = 1.f;
    float a = 1.f;
};

} // namespace vel
