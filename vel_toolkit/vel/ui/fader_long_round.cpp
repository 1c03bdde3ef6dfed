/*
 * Paints a slider by hand: caption, default mark, track and knob, in that order, so that later
 * parts cover earlier ones. The value stays an integer in the base class, and shown_value_text
 * converts it to the number in the caption, in place of %1 in label. Each paint ends with
 * report_after_paint, which passes on changes the slider made by itself.
 */
#include "vel/ui/fader_long_round.h"

#include <QPainter>
#include <QTextOption>

namespace vel {

fader_long_round::fader_long_round(bool log_flag, const QString& caption, int digits, bool fixed_width,
                                   double minimum, double maximum, double value, float low, float mid, float high)
    : fader(minimum, maximum, value, log_flag, QStringLiteral(":/gui/fader/slider_knob.png")),
      label(caption),
      display_low(low),
      display_mid(mid),
      display_high(high),
      decimals(digits)
{
    // paintEvent draws without this style, but QSlider still uses the groove and handle sizes to
    // find the handle under the mouse.
    setStyleSheet(QStringLiteral("QSlider::groove:horizontal{height: 14px; background: rgba(255,255,255,64); margin: "
                                 "2px 0;}QSlider::handle:horizontal{background: rgba(127,127,127,127); width: 14px; "
                                 "margin: -2px 0;}QToolTip{border:1px solid "
                                 "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"));
    if (fixed_width) {
        setFixedWidth(258);
    } else {
        setMinimumWidth(0);
        // The largest size Qt allows, so the width has no upper limit.
        setMaximumWidth(16777215);
    }
    setFixedHeight(label.isEmpty() ? 24 : 44);
}

fader_long_round::~fader_long_round() = default;

QString fader_long_round::shown_value_text() const
{
    float v = float(value());
    // Two straight lines meet at the middle of the range. With range 0 to 200 and display values
    // -1, 0 and 3, value 50 gives g = 0.25 and shows -0.5, while 150 gives g = 0.75 and shows 1.5.
    // Equal low and high values turn this off and show the slider's own number.
    if (display_low != display_high) {
        const float g = (v - float(minimum())) / float(maximum() - minimum());
        v = g < 0.5f ? display_low + (display_mid - display_low) * 2.0f * g
                     : display_mid + (display_high - display_mid) * 2.0f * (g - 0.5f);
    }
    return QString::number(v, 'f', decimals);
}

void fader_long_round::paint_caption(QPainter& painter)
{
    painter.setPen(label_color);
    QFont font = painter.font();
    if (point_size <= 0)
        font.setPixelSize(12);
    else
        font.setPointSize(point_size);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    painter.setFont(font);
    const QString number = shown_value_text();
    const QRectF all(0, 0, width(), height());
    // The caption is split only when the value has its own colour and a colon marks where it
    // starts; otherwise one call draws it all.
    if (value_color == label_color || !label.contains(QLatin1Char(':'))) {
        painter.drawText(all, QString(label).replace(QLatin1String("%1"), number), QTextOption());
        return;
    }
    const QStringList parts = label.split(QLatin1Char(':'));
    const QString head = parts.first() + QLatin1Char(':');
    painter.drawText(all, head, QTextOption());
    if (parts.size() < 2)
        return;
    const int a = painter.fontMetrics().horizontalAdvance(head);
    painter.setPen(value_color);
    painter.drawText(QRectF(a, 0, width() - a, height()), QString(parts.at(1)).replace(QLatin1String("%1"), number),
                     QTextOption());
}

void fader_long_round::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled())
        painter.setOpacity(0.5);
    const int w = width(), h = height();
    const bool with_label = !label.isEmpty();
    // Leaves out the caption's share: 44 - 21 and 24 - 1 both give 23, so the knob is 19 pixels
    // with or without a label.
    const int hh = with_label ? h - 21 : h - 1;
    const double span = double(maximum() - minimum());
    if (with_label)
        paint_caption(painter);

    const double t = span != 0 ? (default_value - minimum()) / span : 0.0;
    // Matches the middle of the knob at the default value: at width 258 and t = 0.5 the mark is at
    // 9 + 239 * 0.5, cut to 128, and the knob starts at 119.
    const int mark_x = int((hh - 4) / 2 + (w - hh + 4) * t);
    painter.setPen(QPen(marker_color, 2));
    painter.drawLine(mark_x, with_label ? 17 : -3, mark_x, h);

    painter.setPen(QPen(marker_color, 1));
    painter.setBrush(track_color);
    const QRect track(1, with_label ? 21 : 1, w - 2, with_label ? h - 27 : h - 7);
    const int radius = (hh - 4) / 2;
    painter.drawRoundedRect(track, radius, radius, Qt::AbsoluteSize);

    // An empty range would divide by zero, so the knob then rests at the left end.
    const float r = span != 0 ? float(value() - minimum()) / float(span) : 0.0f;
    const QRect knob(int((w - hh + 4) * r), with_label ? 20 : 0, hh - 4, hh - 4);
    painter.drawImage(knob, handle_image);
    painter.end();
    report_after_paint();
}

} // namespace vel
