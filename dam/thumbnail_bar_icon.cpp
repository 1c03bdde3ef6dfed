#include "thumbnail_bar_icon.h"

#include <QPainter>

thumbnail_bar_icon::thumbnail_bar_icon(const QString& image_path, QWidget* parent, bool flag)
    : QWidget(parent), image(image_path), flag(flag)
{
    setFixedSize(16, 16);
    timer.setInterval(16);
    connect(&timer, &QTimer::timeout, this, [this] {
        phase = (phase + 6) % 360;
        update();
    });
}

thumbnail_bar_icon::~thumbnail_bar_icon() = default;

void thumbnail_bar_icon::set_busy(bool on)
{
    if (busy == on)
        return;
    busy = on;
    if (busy)
        timer.start();
    else
        timer.stop();
    update();
}

void thumbnail_bar_icon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image.isNull())
        painter.drawImage(rect().adjusted(2, 2, -2, -2), image);
    if (busy) {
        painter.setPen(QPen(QColor(200, 200, 200), 1.5));
        painter.drawArc(rect().adjusted(1, 1, -1, -1), -phase * 16, 100 * 16);
    }
}
