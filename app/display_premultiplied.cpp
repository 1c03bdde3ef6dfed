/*
 * Premultiplies an image by running the row routine over bands of it, all writing through one raw
 * pointer into the target's buffer.
 */
#include "display_premultiplied.h"

#include "vel/image/image_threaded_process.h"

#include <QRgb>

#include <cstdint>

void premultiply_rows(const QImage& from, uchar* to, qsizetype to_pitch, const QRect& region)
{
    // Clipping keeps the raw pointer access inside the source; an empty overlap leaves both loops
    // without a pass.
    const QRect rows = region & from.rect();
    for (int y = rows.top(); y <= rows.bottom(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(from.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(to + qsizetype(y) * to_pitch);
        for (int x = rows.left(); x <= rows.right(); ++x) {
            const QRgb p = in[x];
            const std::uint32_t alpha = p >> 24;
            // Opaque and fully transparent pixels have known results, so only partial alpha needs
            // the multiplication.
            out[x] = alpha == 255 ? p : alpha == 0 ? 0 : qPremultiply(p);
        }
    }
}

void premultiply_in_bands(const QImage& from, QImage& to)
{
    if (to.size() != from.size() || to.format() != QImage::Format_ARGB32_Premultiplied)
        to = QImage(from.size(), QImage::Format_ARGB32_Premultiplied);
    // A reused target may carry another ratio; it is set before bits() because setting it can
    // detach the buffer.
    to.setDevicePixelRatio(from.devicePixelRatio());
    uchar* bits = to.bits();
    const qsizetype pitch = to.bytesPerLine();
    vel::image_threaded_process<0>(
        from.rect(), [&](const QRect& band) { premultiply_rows(from, bits, pitch, band); }, false);
}
