/*
 * Multiplies each channel of a picture, alpha included, by its own factor; a QColor is first
 * turned into factors from 0 to 1.
 */
#include "image_tint.h"

#include <cmath>

namespace vel {

namespace {

unsigned char scaled(unsigned char v, float factor)
{
    // Rounds before clamping: 101 * 0.5 gives 51, 200 * 1.5 gives 255.
    const long r = std::lroundf(float(v) * factor);
    if (r >= 255)
        return 255;
    return r <= 0 ? 0 : static_cast<unsigned char>(r);
}

} // namespace

QImage operator*(QImage image, const pixel_argb_float& f)
{
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        // Detaches shared pixels, so the caller's image stays unchanged.
        unsigned char* p = image.scanLine(y);
        for (int x = 0; x < w; ++x, p += 4) {
            // ARGB32 lies in memory as B, G, R, A on little-endian machines.
            p[0] = scaled(p[0], f.b);
            p[1] = scaled(p[1], f.g);
            p[2] = scaled(p[2], f.r);
            p[3] = scaled(p[3], f.a);
        }
    }
    return image;
}

QImage operator*(QImage image, const QColor& c)
{
    const pixel_argb_float f{float(c.red()) / 255.f, float(c.green()) / 255.f, float(c.blue()) / 255.f,
                             float(c.alpha()) / 255.f};
    return std::move(image) * f;
}

} // namespace vel
