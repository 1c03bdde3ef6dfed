/*
 * Scales images into boxes and replaces their colours while keeping their alpha. fit_size does the
 * geometry for both drawing and icon building; make_tinted_icon renders each variant through
 * draw_image_fitted, and bind_hover_icon swaps two such icons. Drawing works in device pixels and
 * converts back to logical ones only for the final position.
 */
#include "vel/ui/tinted_icons.h"

#include "vel/ui/icon_hover_filter.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Half away from zero; a side below 2 becomes 1.
int fitted_side(double value)
{
    const int side = int(std::lround(value));
    return side < 2 ? 1 : side;
}

int clamped_device_size(double logical)
{
    // Clamped while still a double, because converting a value outside the int range is undefined.
    const double rounded = std::round(logical);
    return int(std::clamp(rounded, 0.0, double(INT_MAX)));
}

// Skips a pixel only if all three channels are below the threshold: at 40, (30,30,30) stays and
// (30,40,30) is recoloured. At 0 every pixel that is not fully transparent changes. The image must
// be in ARGB32, as rows are read as plain QRgb values.
void recolour_visible(QImage& image, const QColor& color, int threshold)
{
    const QRgb rgb = color.rgb() & 0x00FFFFFFu;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            if (qAlpha(p) == 0)
                continue;
            if (qRed(p) < threshold && qGreen(p) < threshold && qBlue(p) < threshold)
                continue;
            row[x] = (p & 0xFF000000u) | rgb;
        }
    }
}

} // namespace

namespace vel {

QSize fit_size(QSize image, QSize box)
{
    const int w = image.width(), h = image.height(), bw = box.width(), bh = box.height();
    if (w < 1 || h < 1 || bw < 1 || bh < 1)
        return box;
    // Compares aspect ratios by cross-multiplying in 64 bits, without rounding or overflow. An
    // image of 200 by 100 in a box of 50 by 50 gives 5000 < 10000, so the width limits it and the
    // result is 50 by 25.
    if (qint64(h) * bw < qint64(bh) * w)
        return QSize(bw, fitted_side(double(h) * bw / w));
    return QSize(fitted_side(double(w) * bh / h), bh);
}

QImage tint_image(const QString& path, ui_color::rgb color)
{
    QImage image(path);
    if (image.isNull())
        return image;
    image = image.convertToFormat(QImage::Format_ARGB32);
    recolour_visible(image, color, 40);
    return image;
}

} // namespace vel

void draw_image_fitted(QPainter& painter, const QRect& rect, const QImage& image, const QColor& tint)
{
    if (image.isNull() || rect.right() < rect.left() || rect.bottom() < rect.top())
        return;
    const QPaintDevice* device = painter.device();
    const double ratio = std::max(1.0, device ? device->devicePixelRatioF() : 1.0);
    const QSize target(int(std::lround(rect.width() * ratio)), int(std::lround(rect.height() * ratio)));
    const QSize fitted = vel::fit_size(image.size(), target);
    QImage scaled = image.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (tint.isValid()) {
        scaled = scaled.convertToFormat(QImage::Format_ARGB32);
        // Threshold 0 tints dark pixels too, unlike tint_image.
        recolour_visible(scaled, tint, 0);
    }
    scaled.setDevicePixelRatio(ratio);
    // The integer halving keeps the offset on a whole device pixel: 11 spare pixels give 5, which
    // is 2.5 logical units at ratio 2.
    const double dx = ((target.width() - scaled.width()) / 2) / ratio;
    const double dy = ((target.height() - scaled.height()) / 2) / ratio;
    painter.drawImage(QPointF(rect.left() + dx, rect.top() + dy), scaled);
}

namespace ui_color {

QIcon make_tinted_icon(const QImage& image, int size, int padding, const QColor& tint)
{
    const QSize fitted = vel::fit_size(image.size(), QSize(size, size));
    const struct
    {
        QIcon::Mode mode;
        QColor color;
    } variants[] = {{QIcon::Normal, tint}, {QIcon::Active, QColor(text_preview)}, {QIcon::Disabled, QColor(border_faint)}};
    QIcon result;
    for (const auto& variant : variants) {
        // Doubled for the pixel ratio of 2: a square image with size 16 and padding 2 gives 40
        // device pixels, shown as 20.
        QPixmap pixmap(clamped_device_size((fitted.width() + 2.0 * padding) * 2),
                       clamped_device_size((fitted.height() + 2.0 * padding) * 2));
        pixmap.setDevicePixelRatio(2);
        pixmap.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixmap is copied into the icon.
            QPainter painter(&pixmap);
            draw_image_fitted(painter, QRect(QPoint(padding, padding), fitted), image, variant.color);
        }
        result.addPixmap(pixmap, variant.mode, QIcon::Off);
    }
    return result;
}

void bind_hover_icon(QWidget* widget, const QImage& image, int size, int padding,
                     const std::function<void(const QIcon&)>& set_icon)
{
    const QIcon normal = make_tinted_icon(image, size, padding, QColor(icon));
    const QIcon hover = make_tinted_icon(image, size, padding, QColor(text_preview));
    set_icon(normal);
    // The lambda keeps copies of both icons and of set_icon, so whatever set_icon refers to must
    // still exist when the mouse enters or leaves.
    new icon_hover_filter(widget, [normal, hover, set_icon](bool entered) { set_icon(entered ? hover : normal); });
}

} // namespace ui_color
