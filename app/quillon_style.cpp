/*
 * Adapts the base style in two places and leaves the rest to it: menus get window flags for a
 * translucent, frameless popup, and the clear button's icon is recoloured.
 */
#include "quillon_style.h"

#include "vel/ui/palette.h"

#include <QIcon>
#include <QMenu>
#include <QPainter>

quillon_style::quillon_style(QStyle* base) : vel::proxy_style(base) {}

quillon_style::~quillon_style() = default;

void quillon_style::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (!qobject_cast<QMenu*>(widget))
        return;
    widget->setAttribute(Qt::WA_TranslucentBackground);
    const Qt::WindowFlags wanted = Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    // setWindowFlags hides the widget, and a widget can be polished more than once, so it is
    // called only when a flag is missing.
    if ((widget->windowFlags() & wanted) != wanted)
        widget->setWindowFlags(widget->windowFlags() | wanted);
}

QIcon quillon_style::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    const QIcon base = QProxyStyle::standardIcon(icon, option, widget);
    if (icon != SP_LineEditClearButton)
        return base;
    const QPixmap pixmap = base.pixmap(QSize(32, 32), 1.0, QIcon::Normal, QIcon::Off);
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // Multiplying turns white into the icon colour and keeps black black. The fill also covers the
    // transparent surroundings, so DestinationIn then restores the original alpha.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.fillRect(image.rect(), QColor(ui_color::icon));
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.drawPixmap(0, 0, pixmap);
    painter.end();
    QPixmap result = QPixmap::fromImage(image);
    // At ratio 2, a 32-pixel image is drawn 16 units wide.
    result.setDevicePixelRatio(2.0);
    return QIcon(result);
}
