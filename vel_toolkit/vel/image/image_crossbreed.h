#pragma once

#include "exif_tag_map.h"
#include "pixel_argb.h"

#include <QImage>
#include <QString>

namespace vel {

// Pixels in a QImage. Images the toolkit makes are Format_ARGB32; one made
// from an existing QImage keeps that image's format.
class image_crossbreed : public QImage
{
public:
    image_crossbreed() = default;
    image_crossbreed(const QImage& image) : QImage(image) {}
    image_crossbreed(int w, int h, pixel_argb v);
    image_crossbreed(const image_crossbreed&) = default;
    image_crossbreed(image_crossbreed&&) noexcept = default;
    image_crossbreed& operator=(const image_crossbreed&) = default;
    image_crossbreed& operator=(image_crossbreed&&) noexcept = default;
    ~image_crossbreed() override;

    int bytes_per_pixel() const { return depth() / 8; }
    int bytes_per_line() const { return int(bytesPerLine()); }
    // Non-const: detaches a shared image, so call it before bands start.
    unsigned char* data_ptr() { return isNull() ? nullptr : bits(); }

    // ---- loading and saving: owned by image_crossbreed_load.cpp ----
    // Qt's decoding of the file, converted to Format_ARGB32; the bool and the
    // tags have no effect.
    image_crossbreed(const QString& path, bool unused, const exif_tag_map& tags);
    // ---- end of loading and saving ----
};

} // namespace vel
