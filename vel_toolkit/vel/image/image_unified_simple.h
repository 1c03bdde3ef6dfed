#pragma once

#include "image_file_info.h"
#include "image_simple.h"
#include "image_unified.h"

namespace vel {

// A 4-channel plain buffer, used as a colour lookup image.
template<>
class image_unified<image_simple<4, unsigned char>> : public image_simple<4, unsigned char>, public image_file_info
{
public:
    image_unified() = default;
    image_unified(int w, int h, bool fill_black);
    image_unified(image_unified&&) noexcept = default;
    image_unified& operator=(image_unified&&) noexcept = default;
    ~image_unified() override = default;

    // Runs a Little CMS transform over every pixel in place.
    void apply_icc_profile(void* transform);
};

} // namespace vel
