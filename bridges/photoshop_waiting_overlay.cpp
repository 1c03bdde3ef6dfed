#include "photoshop_waiting_overlay.h"

#include <QPainter>

namespace vel {

photoshop_waiting_overlay::photoshop_waiting_overlay(bool animated_dots, QWidget* parent)
    : QWidget(parent), animated(animated_dots)
{
    timer.setInterval(450);
    if (animated) {
        connect(&timer, &QTimer::timeout, &timer, [this] { tick(); }, Qt::DirectConnection);
        timer.start();
    }
}

photoshop_waiting_overlay::~photoshop_waiting_overlay() = default;

void photoshop_waiting_overlay::set_text_top(const QString& text)
{
    top_text = text;
    counter = 0;
    update();
}

void photoshop_waiting_overlay::set_text_bot(const QString& text)
{
    bottom_text = text;
    update();
}

void photoshop_waiting_overlay::tick()
{
    if (top_text.isEmpty())
        return;
    dots_text = QString(counter, QLatin1Char('.'));
    counter = (counter + 1) % 4;
    update();
}

void photoshop_waiting_overlay::showEvent(QShowEvent* event)
{
    counter = 0;
    if (animated && !timer.isActive())
        timer.start();
    QWidget::showEvent(event);
}

void photoshop_waiting_overlay::hideEvent(QHideEvent* event)
{
    timer.stop();
    QWidget::hideEvent(event);
}

void photoshop_waiting_overlay::paintEvent(QPaintEvent*)
{
    const int w = width(), h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(0.6);
    painter.fillRect(rect(), Qt::black);
    painter.setOpacity(1.0);
    painter.setPen(QColor(198, 213, 210));

    const QFont own_font = painter.font();
    QFont large = own_font;
    large.setPointSize(18);
    painter.setFont(large);
    const int advance = painter.fontMetrics().horizontalAdvance(top_text);
    painter.drawText(QRect(w / 2 - advance / 2, 0, advance, h / 2 - 5), Qt::AlignHCenter | Qt::AlignBottom, top_text);
    painter.drawText(QRect(w / 2 + advance / 2, 0, advance, h / 2 - 5), Qt::AlignLeft | Qt::AlignBottom, dots_text);

    painter.setFont(own_font);
    painter.drawText(QRect(0, h / 2 + 5, w, h - (h / 2 + 5)), Qt::AlignHCenter | Qt::AlignTop, bottom_text);
}

} // namespace vel
