/*
 * Lays out a tip text with one or two arrows and renders it to a transparent image. The
 * constructor fixes the font, text box, arrows and canvas size, and the drawing methods only read
 * them. Coordinates are canvas pixels throughout, since the painters cancel the canvas's pixel
 * ratio. Rendering draws the arrows twice: once in black, blurred into a rim, and then sharp on
 * top.
 */
#include "vel/ui/guided_tour_picture.h"

#include "vel/image/image_threaded_process.h"
#include "vel/image/image_unified_crossbreed.h"
#include "vel/ui/palette.h"

#include <QFontMetrics>
#include <QLine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

constexpr qreal canvas_pixel_ratio = 2.0;

// A fresh image like the canvas, so that fonts are measured at the resolution they are drawn at.
QImage probe_canvas()
{
    QImage probe(10, 10, QImage::Format_ARGB32);
    probe.setDevicePixelRatio(canvas_pixel_ratio);
    return probe;
}

QFont enlarged_painter_font(QImage& probe)
{
    QPainter painter(&probe);
    QFont font = painter.font();
    // A font set in points reports a pixel size of -1, so the enlargement has to go through
    // whichever unit is in use.
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * 4);
    else
        font.setPointSizeF(font.pointSizeF() * 4);
    return font;
}

float arrow_angle_degrees(const guided_tour_picture::arrow& a)
{
    const float radians = std::atan2(float(a.tip.y() - a.start.y()), float(a.tip.x() - a.start.x()));
    // The half turn makes the angle point from the tip back to the start: an arrow going straight
    // right has direction 0 and yields 180. Heads and shafts are both built backwards from the
    // tip.
    return radians * 180.0f / std::numbers::pi_v<float> + 180.0f;
}

QPointF along(QPoint from, float degrees, float length)
{
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    return QPointF(from.x() + length * std::cos(radians), from.y() + length * std::sin(radians));
}

bool is_origin(QPoint p) { return p.x() == 0 && p.y() == 0; }

guided_tour_picture::arrow mirrored_arrow(const guided_tour_picture::arrow& a, int right)
{
    // Reflects the horizontal span but keeps the direction of travel: with right = 100, an arrow
    // from x 10 to 80 becomes one from 20 to 90. The heights of start and tip stay as they were.
    return {QPoint(right - a.tip.x(), a.start.y()), QPoint(right - a.start.x(), a.tip.y())};
}

} // namespace

guided_tour_picture::guided_tour_picture(const QString& text, bool right_aligned, bool mirrored, QPoint text_offset,
                                         arrow first, arrow second)
    : text_(text), alignment_(right_aligned ? Qt::AlignRight : Qt::AlignLeft)
{
    QImage probe = probe_canvas();
    font_ = enlarged_painter_font(probe);
    const QFontMetrics metrics(font_, &probe);
    const QSize text_size = metrics.boundingRect(QRect(QPoint(0, 0), QPoint(999, 999)), alignment_, text_).size();
    text_box_ = QRect(QPoint(text_offset.x() + 10, text_offset.y() + 10), text_size);

    arrows_.append(first);
    if (!is_origin(second.start) && !is_origin(second.tip))
        arrows_.append(second);
    // Has to follow the measuring, because the mirror axis depends on the text box's right edge.
    if (mirrored) {
        for (arrow& a : arrows_)
            a = mirrored_arrow(a, text_box_.right());
    }

    QRect bounds = text_box_;
    for (const arrow& a : arrows_)
        bounds = bounds.united(QRect(a.start, a.tip).normalized());
    // The 20 px margin holds the bubble, which reaches 14 px past the text. The canvas begins at
    // (0, 0), so anything at negative coordinates is cut off.
    canvas_size_ = QSize(bounds.right() + 20, bounds.bottom() + 20);
}

QPointF guided_tour_picture::first_tip_fraction() const
{
    const QPoint tip = arrows_.first().tip;
    return QPointF(qreal(tip.x()) / canvas_size_.width(), qreal(tip.y()) / canvas_size_.height());
}

QPainterPath guided_tour_picture::heads() const
{
    QPainterPath path;
    for (const arrow& a : arrows_) {
        const float angle = arrow_angle_degrees(a);
        path.moveTo(a.tip);
        // Two 40 px sides at 30 degrees either way of the shaft make an equilateral triangle.
        path.lineTo(along(a.tip, angle - 30.0f, 40.0f));
        path.lineTo(along(a.tip, angle + 30.0f, 40.0f));
        path.closeSubpath();
    }
    return path;
}

QList<QLine> guided_tour_picture::shafts() const
{
    QList<QLine> lines;
    for (const arrow& a : arrows_) {
        // Stops 20 px short of the tip, inside the head, which is about 35 px deep; a 10 px wide
        // line run to the very end would blunt the point.
        const QPointF end = along(a.tip, arrow_angle_degrees(a), 20.0f);
        lines.append(QLine(a.start, QPoint(int(end.x()), int(end.y()))));
    }
    return lines;
}

namespace {

// Spreads the sharp halo into a soft dark rim: a box blur, then every faint alpha boosted.
void soften_halo(QImage& canvas)
{
    vel::image_unified<vel::image_crossbreed> halo(canvas);
    halo.blur_box(3, true, true, 1);
    vel::image_threaded_process<vel::image_crossbreed>(
        halo, [](vel::image_unified<vel::image_crossbreed>&, vel::unified_pixel_iterator begin,
                 vel::unified_pixel_iterator end, unsigned) {
            for (unsigned char* p = begin.ptr; p != end.ptr; p += 4) {
                unsigned char& alpha = p[3];
                // Alpha 1 becomes 32 and 7 becomes 224; from 8 on it is fully opaque, which also
                // keeps the product within a byte. Fully transparent pixels stay so.
                alpha = alpha < 8 ? alpha * 32 : 255;
            }
        });
    canvas = halo;
    // The assignment replaces the whole image, so the ratio is set again; the next painter's
    // scaling relies on it.
    canvas.setDevicePixelRatio(canvas_pixel_ratio);
}

void begin_canvas_painter(QPainter& painter, QImage& canvas, const QFont& font)
{
    painter.begin(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setFont(font);
    // Qt enlarges drawing on this canvas by its pixel ratio; scaling by one half brings a unit
    // back to one pixel, matching the measured sizes.
    painter.scale(1.0 / canvas_pixel_ratio, 1.0 / canvas_pixel_ratio);
}

} // namespace

void guided_tour_picture::draw_halo(QImage& canvas) const
{
    QPainter painter;
    begin_canvas_painter(painter, canvas, font_);
    painter.setBrush(Qt::NoBrush);
    // Uses the same pen widths as the final arrows, so only what the blur spreads outwards remains
    // visible as a rim.
    painter.setPen(QPen(QColor(ui_color::black), 5));
    painter.drawPath(heads());
    painter.setPen(QPen(QColor(ui_color::black), 10));
    painter.drawLines(shafts());
}

void guided_tour_picture::draw_bubble_text_and_arrows(QImage& canvas) const
{
    QPainter painter;
    begin_canvas_painter(painter, canvas, font_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(ui_color::tour_dim));
    const QRect bubble(QPoint(text_box_.left() - 10, text_box_.top() - 8),
                       QPoint(text_box_.right() + 14, text_box_.bottom() + 12));
    painter.drawRoundedRect(bubble, 10, 10);

    const QColor text_colour(ui_color::text);
    painter.setPen(QPen(text_colour, 5));
    painter.setBrush(text_colour);
    // TextDontClip keeps glyphs whole where they reach past the measured box.
    painter.drawText(text_box_, alignment_ | Qt::TextDontClip, text_);
    painter.drawPath(heads());
    painter.setPen(QPen(text_colour, 10));
    painter.drawLines(shafts());
}

QImage guided_tour_picture::render() const
{
    QImage canvas(canvas_size_, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, which would otherwise show around the bubble.
    canvas.fill(Qt::transparent);
    canvas.setDevicePixelRatio(canvas_pixel_ratio);
    // The blur affects whatever is already on the canvas, so the bubble and text must come after
    // it. Each helper's painter ends on return, before the next step touches the image.
    draw_halo(canvas);
    soften_halo(canvas);
    draw_bubble_text_and_arrows(canvas);
    return canvas;
}
