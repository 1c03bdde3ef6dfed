#pragma once

#include "vel/image/image_unified_simple.h"

#include <cstdint>

// The display table: sRGB colour v = R << 16 | G << 8 | B to the display's
// colour in the low 24 bits of entry v. 64 MiB, allocated once and refilled
// for each image, never reallocated.
class display_icc_lut
{
public:
    display_icc_lut();

    // Identity, then the image's forward transform to the display profile over
    // every entry; a null transform leaves the identity.
    void update_icc_lut(void* forward_transform);

    const std::uint32_t* entries() const { return reinterpret_cast<const std::uint32_t*>(table_.data); }
    // True while every entry holds its own colour: a kernel may skip the lookups.
    bool is_identity() const { return identity_; }

    static constexpr int width = 4096;
    static constexpr int height = 4097;
    static constexpr int entry_count = 1 << 24;

private:
    void fill_identity();

    vel::image_unified<vel::image_simple<4, unsigned char>> table_;
    bool identity_ = true;
};
