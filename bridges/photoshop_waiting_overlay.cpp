#include "photoshop_waiting_overlay.h"

#include <QPainter>

photoshop_waiting_overlay::photoshop_waiting_overlay(bool animated_dots, QWidget* parent)
    : QWidget(parent), animated(animated_dots)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    ticker.setInterval(400);
    connect(&ticker, &QTimer::timeout, this, [this] {
        dots = (dots + 1) % 4;
        update();
    });
}

photoshop_waiting_overlay::~photoshop_waiting_overlay() = default;

void photoshop_waiting_overlay::set_text_top(const QString& text)
{
    top = text;
    update();
}

void photoshop_waiting_overlay::set_text_bot(const QString& text)
{
    bottom = text;
    update();
}

void photoshop_waiting_overlay::showEvent(QShowEvent* event)
{
    if (animated)
        ticker.start();
    QWidget::showEvent(event);
}

void photoshop_waiting_overlay::hideEvent(QHideEvent* event)
{
    ticker.stop();
    QWidget::hideEvent(event);
}

void photoshop_waiting_overlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 160));
    painter.setPen(QColor(240, 240, 240));
    QFont font = painter.font();
    font.setPixelSize(20);
    painter.setFont(font);
    const QString first = top + (animated ? QString(dots, QLatin1Char('.')) : QString());
    painter.drawText(rect().adjusted(0, 0, 0, -30), Qt::AlignCenter, first);
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(rect().adjusted(40, 40, -40, 0), Qt::AlignCenter | Qt::TextWordWrap, bottom);
}
