/*
 * Paints a small icon, scaled for the screen's pixel ratio and overlaid with a moving light band
 * while busy. The source image stays untouched: paintEvent rebuilds the scaled copy when there is
 * none or the ratio has changed, and busy_frame draws the band on a new copy of that. set_busy
 * starts and stops the timer, whose ticks advance phase and ask for a repaint.
 */
#include "thumbnail_bar_icon.h"

#include "vel/image/image_tint.h"
#include "vel/ui/palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr int icon_box = 18;
constexpr double band_share = 0.65;

int rounded(double v)
{
    // Never below 1, so a long thin image keeps both sides: 1000 x 10 in an 18 x 18 box becomes 18
    // x 1.
    return std::max(1, int(std::lround(v)));
}

// The size fitted into the box, keeping the aspect ratio.
QSize fitted(const QSize& source, const QSize& box)
{
    if (source.width() <= 0 || source.height() <= 0)
        return box;
    // A source wider in proportion than the box takes its full width: 36 x 24 in 18 x 18 gives 18
    // x 12.
    if (double(source.width()) / source.height() > double(box.width()) / box.height())
        return {box.width(), rounded(double(source.height()) * box.width() / source.width())};
    return {rounded(double(source.width()) * box.height() / source.height()), box.height()};
}

} // namespace

thumbnail_bar_icon::thumbnail_bar_icon(const QString& image_path, QWidget* parent, bool tinted_icon)
    : QWidget(parent), source(image_path), tinted(tinted_icon)
{
    setFixedSize(source.isNull() ? QSize(icon_box, icon_box) : fitted(source.size(), {icon_box, icon_box}));
    setStyleSheet(ui_color::tooltip_css());
}

thumbnail_bar_icon::~thumbnail_bar_icon() = default;

void thumbnail_bar_icon::set_busy(bool on)
{
    // A repeated call would otherwise start a second timer and lose the id of the first.
    if (busy == on)
        return;
    busy = on;
    if (busy) {
        timer_id = startTimer(16, Qt::CoarseTimer);
    } else {
        if (timer_id)
            killTimer(timer_id);
        timer_id = 0;
        phase = 0;
    }
    update();
}

void thumbnail_bar_icon::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer_id) {
        QWidget::timerEvent(event);
        return;
    }
    // A sweep takes about 56 ticks, or some 0.9 seconds at 16 ms. Subtracting 1 instead of
    // resetting to 0 carries the remainder into the next sweep.
    phase += 0.018;
    if (phase >= 1)
        phase -= 1;
    update();
}

void thumbnail_bar_icon::rescale(double ratio)
{
    // The target is in device pixels: an 18 x 12 widget at ratio 2 needs a 36 x 24 image.
    const QSize target(int(std::lround(width() * ratio)), int(std::lround(height() * ratio)));
    QImage image = source;
    if (!source.isNull() && target.width() >= 1 && target.height() >= 1)
        image = source.scaled(fitted(source.size(), target), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (tinted)
        image = vel::operator*(image, QColor(ui_color::icon));
    // Makes the image draw at its logical size, and is the value paintEvent compares to see
    // whether the copy is still current.
    image.setDevicePixelRatio(ratio);
    scaled = image;
}

QImage thumbnail_bar_icon::busy_frame() const
{
    QImage frame = scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(scaled.devicePixelRatio());
    const double w = frame.width();
    // The band starts fully left of the icon and leaves fully on the right, so the wrap is not
    // seen. For a width of 36 it is 23.4 wide and runs from -23.4 to 36; at phase 0.5 it starts at
    // 6.3.
    const double b = phase * (w + band_share * w) - band_share * w;
    QLinearGradient band(b, 0, b + band_share * w, 0);
    band.setColorAt(0, QColor(255, 255, 255, 0));
    band.setColorAt(0.5, QColor(255, 255, 255, 230));
    band.setColorAt(1, QColor(255, 255, 255, 0));
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop); // only over the icon's own pixels
    // The frame carries its pixel ratio, so the painter works in device-independent units.
    painter.scale(1 / frame.devicePixelRatio(), 1 / frame.devicePixelRatio());
    painter.fillRect(QRectF(0, 0, frame.width(), frame.height()), band);
    return frame;
}

QPoint thumbnail_bar_icon::painted_origin(const QSize& size) const
{
    return {(width() - size.width()) / 2, (height() - size.height()) / 2};
}

void thumbnail_bar_icon::paintEvent(QPaintEvent*)
{
    if (source.isNull())
        return;
    const double ratio = std::max(1.0, devicePixelRatioF());
    if (scaled.isNull() || scaled.devicePixelRatio() != ratio)
        rescale(ratio);
    const QImage frame = busy ? busy_frame() : scaled;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Back from device pixels to widget units, which painted_origin works in.
    const QSize logical(int(std::lround(frame.width() / ratio)), int(std::lround(frame.height() / ratio)));
    painter.drawImage(painted_origin(logical), frame);
}
