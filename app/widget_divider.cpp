/*
 * Paints a line along the top row with the painter's default pen.
 */
#include "widget_divider.h"

#include <QPainter>

widget_divider::widget_divider(QWidget* parent) : QWidget(parent) {}

widget_divider::~widget_divider() = default;

void widget_divider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawLine(0, 0, width(), 0);
}
