/*
 * Paints a state mark from the flag and colour fixed at construction: a disc in that colour, or a
 * ring in the palette's text colour. Clicks pass through to the row.
 */
#include "nexo_status_dot.h"

#include "vel/ui/palette.h"

#include <QPainter>

nexo_status_dot::nexo_status_dot(bool on, const QColor& color, QWidget* parent)
    : QWidget(parent), filled(on), dot_color(color)
{
    setFixedSize(10, 10);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

nexo_status_dot::~nexo_status_dot() = default;

void nexo_status_dot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 10 px this spans 1.5 to 8.5, leaving room for the pen.
    const QRectF area(1.5, 1.5, width() - 3, height() - 3);
    if (filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot_color);
    } else {
        painter.setPen(QPen(QColor(ui_color::text), 1.2));
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(area);
}
