/*
 * Makes an image filled with one colour.
 */
#include "image_crossbreed.h"

#include "image_out_of_memory.h"

namespace vel {

image_crossbreed::image_crossbreed(int w, int h, pixel_argb v) : QImage(w, h, QImage::Format_ARGB32)
{
    // Only a positive size that yields no image counts as lack of memory; empty sizes pass
    // quietly.
    if (isNull()) {
        if (w > 0 && h > 0)
            show_image_out_of_memory(QSize(w, h));
        return;
    }
    fill(uint(v.value));
}

image_crossbreed::~image_crossbreed() = default;

} // namespace vel
