/*
 * Paints an image frame with four corner handles, the chosen one filled in the text colour, and
 * highlights the quadrant under the mouse. Mouse moves store the pointer position that paintEvent
 * turns into a quadrant; the chosen corner is only read here.
 */
#include "widget_watermark_corner.h"

#include "vel/ui/palette.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

widget_watermark_corner::widget_watermark_corner(QWidget* parent) : QPushButton(parent)
{
    setAttribute(Qt::WA_MouseTracking);
}

QRect widget_watermark_corner::hover_quadrant(QPoint pos, QSize size)
{
    // Gives 0 for the first half and 0.5 for the second. With an extent of 100, position 70 gives
    // 0.5; the clamp holds positions outside the widget to the nearest half.
    auto half = [](int p, int extent) {
        if (extent <= 0)
            return 0.0;
        double q = std::floor(2.0 * p / extent) * 0.5;
        return std::clamp(q, 0.0, 0.5);
    };
    const double qx = half(pos.x(), size.width());
    const double qy = half(pos.y(), size.height());
    const QPoint top_left(int(qx * size.width()), int(qy * size.height()));
    // The subtraction is needed because QRect includes its bottom-right point: a 100x100 widget's
    // first quadrant runs from 0 to 49.
    const QPoint bottom_right =
        top_left + QPoint(int(size.width() * 0.5), int(size.height() * 0.5)) - QPoint(1, 1);
    return QRect(top_left, bottom_right);
}

void widget_watermark_corner::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    pointer = event->position().toPoint();
    if (testAttribute(Qt::WA_UnderMouse))
        repaint();
}

void widget_watermark_corner::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    // Removes the highlight, which is painted only while the mouse is over the widget.
    repaint();
}

void widget_watermark_corner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const QColor text = ui_color::text;
    painter.setPen(QPen(text, 2));
    painter.setBrush(Qt::NoBrush);
    const QRect frame(QPoint(5, 5), QPoint(width() - 6, height() - 6));
    painter.drawRect(frame);

    // The order must match the numbering of corner, which is compared with the index below.
    const QPoint corners[4] = {frame.topRight(), frame.bottomRight(), frame.bottomLeft(), frame.topLeft()};
    for (int i = 0; i < 4; ++i) {
        painter.setBrush(i == corner ? text : QColor(ui_color::black));
        painter.drawRect(QRect(corners[i] - QPoint(3, 3), corners[i] + QPoint(3, 3)));
    }

    if (testAttribute(Qt::WA_UnderMouse)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(ui_color::text_translucent));
        painter.drawRect(hover_quadrant(pointer, size()));
    }
}
