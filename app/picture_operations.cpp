/*
 * Scales, crops, labels and pads pictures with plain pixel arithmetic. The crops go through cut,
 * and true_size_result chains the centred crop with the scaling. Labels and canvases are written
 * row by row in bands through threaded_process, which relies on 32-bit pixels. The noise texture
 * is the only state kept between calls.
 */
#include "picture_operations.h"

#include "vel/image/image_threaded_process.h"
#include "vel/image/image_unified_crossbreed.h"
#include "vel/image/policy_get_safe.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <random>

namespace picture_operations {

namespace {

constexpr vel::pixel_argb opaque_black{0xFF000000u};
constexpr int noise_size = 32;

image cut(const image& picture, const QRect& r)
{
    return picture.copy<image, vel::policy_get_safe>(r.x(), r.y(), r.width(), r.height(), opaque_black);
}

// The 32 x 32 canvas texture, made once: opaque greys 0x10 to 0x19.
const std::uint32_t* noise_texture()
{
    static std::uint32_t texture[noise_size * noise_size];
    static std::once_flag once;
    // call_once lets several threads ask for the texture at the same time: one fills it and the
    // others wait. After that it is only read. The fixed seed makes the pattern the same in each
    // run of a build.
    std::call_once(once, [] {
        std::minstd_rand random(20240611u);
        std::uniform_int_distribution<int> k(0, 9);
        for (auto& p : texture) {
            const std::uint32_t g = std::uint32_t(16 + k(random));
            p = 0xFF000000u | g << 16 | g << 8 | g;
        }
    });
    return texture;
}

image as_32_bits(const image& picture)
{
    // expand_centered_image copies rows as width * 4 bytes, so the pixels must be four bytes wide.
    // An empty image is passed through unconverted.
    image copy = picture;
    if (copy && copy.bytes_per_pixel() != 4)
        copy.convert_to_32_bits();
    return copy;
}

QImage label_image(int number, int point_size, QSize fits_in)
{
    const QString text = QStringLiteral("Image %1").arg(number);
    // The label's size depends on the text, so a one-pixel image lends its painter for measuring
    // before the label is made.
    QImage probe(1, 1, QImage::Format_ARGB32);
    QFont font;
    QRect box;
    {
        QPainter p(&probe);
        font = p.font();
        font.setPointSize(point_size);
        p.setFont(font);
        box = p.boundingRect(QRect(0, 0, 999, 999), Qt::AlignLeft, text);
    }
    QImage label(box.width() + 20, box.height() + 20, QImage::Format_ARGB32);
    label.fill(Qt::transparent);
    // The null image tells add_reference_text to leave the picture as it is. This test also
    // guarantees that the blending there stays inside the picture.
    if (label.width() > fits_in.width() || label.height() > fits_in.height())
        return QImage();
    const QRect at(10, 10, box.width(), box.height());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip;
    auto draw = [&](QImage& target, const QColor& colour) {
        QPainter p(&target);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                         QPainter::SmoothPixmapTransform);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(at, flags, text);
    };
    // The halo is the same text drawn in black, blurred and strengthened. The white text then goes
    // on top at the same place, and the 10-pixel margin leaves room for the blur.
    draw(label, Qt::black);
    vel::image_unified<vel::image_crossbreed> halo(label);
    halo.blur_box(3, true, true, 1);
    QImage dark = halo;
    for (int y = 0; y < dark.height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(dark.scanLine(y));
        for (int x = 0; x < dark.width(); ++x) {
            // Multiplying the alpha by 32 turns the faint blur into a dense edge: 7 becomes 224,
            // and from 8 upwards it is capped at 255. The colour bits stay.
            const std::uint32_t a = std::min<std::uint32_t>((row[x] >> 24) * 32, 255);
            row[x] = a << 24 | (row[x] & 0xFFFFFFu);
        }
    }
    draw(dark, Qt::white);
    return dark;
}

// Lays l over r with straight alpha, then averages that result with r in all four channels, which
// gives the half strength. Opaque white over 0xFF404040 gives (255 + 64) / 2 = 159.5, rounded to
// 160, so 0xFFA0A0A0.
std::uint32_t half_over(std::uint32_t l, std::uint32_t r)
{
    const float a = float(l >> 24) / 255.0f;
    // Leaving here for a transparent l also keeps a + u above zero for the division below.
    if (a < 0.001f)
        return r;
    std::uint32_t q = l;
    if (a <= 0.999f) {
        const float ra = float(r >> 24) / 255.0f;
        // u is the share of r that still shows through l. Dividing by a + u turns the weighted sum
        // back into a straight colour.
        const float u = (1 - a) * ra;
        q = std::uint32_t(int((a + u) * 255)) << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const float lc = float((l >> shift) & 0xFF);
            const float rc = float((r >> shift) & 0xFF);
            q |= std::uint32_t(int((lc * a + rc * u) / (a + u))) << shift;
        }
    }
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float v = std::round(float((q >> shift) & 0xFF) * 0.5f + float((r >> shift) & 0xFF) * 0.5f);
        out |= std::uint32_t(std::clamp(v, 0.0f, 255.0f)) << shift;
    }
    return out;
}

} // namespace

image resized_to(const image& picture, QSize size)
{
    if (QSize(picture.width(), picture.height()) == size)
        return picture;
    return picture.scaled_bilinear(size.width(), size.height());
}

image crop_normalised(const image& picture, const QRectF& rect)
{
    if (rect == QRectF(0, 0, 1, 1))
        return picture;
    const double w = picture.width();
    const double h = picture.height();
    // On a 200 x 100 picture, x 0.25, y 0, width 0.5 and height 1 become a cut of 100 x 100 pixels
    // starting at x 50.
    return cut(picture, QRectF(rect.x() * w, rect.y() * h, rect.width() * w, rect.height() * h).toRect());
}

void add_reference_text(image& picture, int number, int point_size)
{
    if (picture.width() < 1 || picture.height() < 1 || picture.bytes_per_pixel() != 4)
        return;
    const QImage label = label_image(number, point_size, QSize(picture.width(), picture.height()));
    if (label.isNull())
        return;
    image* target = &picture;
    // The label and the picture are captured without copying, so the bands have to be finished
    // before this function returns. Each row belongs to one band, and label row y meets picture
    // row y because the label sits in the corner.
    vel::threaded_process(
        QRect(0, 0, label.width(), label.height()),
        [&label, target](const QRect& band) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                const auto* l = reinterpret_cast<const std::uint32_t*>(label.constScanLine(y));
                auto* r = reinterpret_cast<std::uint32_t*>(target->data_row(y));
                for (int x = 0; x < label.width(); ++x)
                    r[x] = half_over(l[x], r[x]);
            }
        },
        false, 0);
}

image expand_centered_image(const image& picture, int width, int height)
{
    const image source = as_32_bits(picture);
    // The canvas is never smaller than the source in either direction. A 300 x 50 picture with 100
    // x 100 requested gets a 300 x 100 canvas, with ox 0 and oy 25.
    const int cw = std::max(source.width(), width);
    const int ch = std::max(source.height(), height);
    image canvas(cw, ch, false);
    if (!canvas)
        return canvas;
    canvas.copy_impl_details(source); // the colour profile, not the tags
    const std::uint32_t* texture = noise_texture();
    const int ox = (cw - source.width()) / 2;
    const int oy = (ch - source.height()) / 2;
    const image* from = &source;
    image* to = &canvas;
    vel::threaded_process(
        QRect(0, 0, cw, ch),
        [=](const QRect& band) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(to->data_row(y));
                // The texture repeats every 32 pixels both ways: canvas row 35 uses texture row 3.
                const std::uint32_t* noise = texture + (y % noise_size) * noise_size;
                for (int x = 0; x < cw; ++x)
                    row[x] = noise[x % noise_size];
                // The noise is written first and the source row is copied over it. With oy 25,
                // canvas row 30 takes source row 5, and rows above or below the source stay noise.
                const int sy = y - oy;
                if (sy >= 0 && sy < from->height() && from->width() > 0)
                    std::memcpy(row + ox, from->data_row(sy), std::size_t(from->width()) * 4);
            }
        },
        false, 0);
    return canvas;
}

image center_crop_to_aspect_ratio(const image& picture, int aspect_w, int aspect_h)
{
    const int w = picture.width();
    const int h = picture.height();
    if (aspect_w <= 0 || aspect_h <= 0 || w < 1 || h < 1)
        return picture;
    const double f = double(w) / h;
    const double g = double(aspect_w) / aspect_h;
    // The tolerance keeps a picture whose ratio is off only by pixel rounding from losing a
    // sliver.
    if (std::fabs(f - g) <= 0.001)
        return picture;
    // The target is narrower than the picture, so the full height stays and the sides go: 1600 x
    // 900 to 1:1 gives a width of 900 from x 350. Otherwise the full width stays: 1600 x 1600 to
    // 16:9 gives a height of 900 from y 350.
    if (g < f) {
        const int cw = int(std::lround(g * h));
        return cut(picture, QRect((w - cw) / 2, 0, cw, h));
    }
    const int ch = int(std::lround(w / g));
    return cut(picture, QRect(0, (h - ch) / 2, w, ch));
}

image true_size_result(const image& decoded, const QRectF& selection)
{
    const int w = int(selection.width());
    const int h = int(selection.height());
    // Cropping before scaling avoids distortion. For a 300.9 x 200.2 selection, a 1024 x 1024
    // result is cut to 1024 x 683 and then scaled to 300 x 200.
    return resized_to(center_crop_to_aspect_ratio(decoded, w, h), QSize(w, h));
}

} // namespace picture_operations
