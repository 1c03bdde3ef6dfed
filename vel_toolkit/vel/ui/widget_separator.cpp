/*
 * Draws a grey line across the widget's full width.
 */
#include "vel/ui/widget_separator.h"

#include <QPainter>

namespace vel {

void widget_separator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(QColor(77, 77, 77), 2));
    // Centred on y = 1, the 2-pixel pen covers rows 0 and 1.
    painter.drawLine(0, 1, width(), 1);
}

} // namespace vel
