#pragma once

namespace vel {

// A position in an image whose rows follow one another without gaps: the
// pixel, the image's first pixel, and the width in pixels.
struct unified_pixel_iterator
{
    unsigned char* ptr = nullptr;
    unsigned char* first = nullptr;
    int width = 0;

    bool operator==(const unified_pixel_iterator& o) const { return ptr == o.ptr; }
};

} // namespace vel
