/*
 * Paints the button entirely by itself, without the style, so hovered, pressed and disabled states
 * all look alike.
 */
#include "vel/ui/guided_tour_button.h"

#include "vel/ui/palette.h"

#include <QPainter>

guided_tour_button::guided_tour_button(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

guided_tour_button::~guided_tour_button() = default;

void guided_tour_button::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(QPen(QColor(ui_color::black), 1));
    painter.setBrush(QColor(ui_color::tour_bubble));
    painter.drawRoundedRect(QRect(5, 5, width() - 10, height() - 10), 5, 5);
    // The same area as the box above, written with inclusive corners: 5 to 94 for a width of 100.
    painter.drawText(QRect(QPoint(5, 5), QPoint(width() - 6, height() - 6)), Qt::AlignCenter, text());
}
