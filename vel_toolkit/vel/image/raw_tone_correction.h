#pragma once

#include <bit>
#include <cstdint>

namespace vel {

// The fixed tone curve raw camera files get on load. The gamma is one float
// step below the nearest float to 1 / 2.2.
inline constexpr float raw_load_gamma = std::bit_cast<float>(std::uint32_t(0x3EE8BA2E));
inline constexpr float raw_load_black_white = 0.1f;

template<class Image>
void apply_raw_tone_correction(Image& image)
{
    image.gamma(raw_load_gamma);
    image.adjust_black_white(raw_load_black_white);
}

} // namespace vel
