#include "image_unified_crossbreed.h"

#include "image_out_of_memory.h"

namespace vel {

image_unified<image_crossbreed>::image_unified(int w, int h, bool fill_black)
    : image_crossbreed(QImage(w, h, QImage::Format_ARGB32))
{
    if (isNull()) {
        if (w > 0 && h > 0)
            show_image_out_of_memory(QSize(w, h));
        return;
    }
    if (fill_black)
        QImage::fill(0xFF000000u);
}

image_unified<image_crossbreed>::image_unified(const QImage& src)
{
    assign_image_checked(*this, src);
}

image_unified<image_crossbreed>::image_unified(const image_unified& other) : image_crossbreed(), image_file_info(other)
{
    assign_image_checked(*this, other);
}

image_unified<image_crossbreed>& image_unified<image_crossbreed>::operator=(const image_unified& other)
{
    if (this == &other)
        return *this;
    assign_image_checked(*this, other);
    copy_file_info(other);
    return *this;
}

} // namespace vel
