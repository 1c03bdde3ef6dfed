/*
 * Paints the visualizer's pictures into pixmaps, off screen, so that widgets only have to show
 * them. The placeholder is built from shapes alone, while icons and cells start from a given
 * pixmap, which is left unchanged. Where a cell's picture is cut comes from visualizer_geometry;
 * colours come from the shared palette.
 */
#include "visualizer_painting.h"

#include "visualizer_geometry.h"

#include "vel/ui/palette.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>

QPixmap drawImagePlaceholder(QSize size)
{
    const int W = qMax(1, size.width()), H = qMax(1, size.height());
    QPixmap pixmap(W, H);
    pixmap.fill(QColor(ui_color::panel));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(ui_color::slider_handle), 1));
    painter.setBrush(Qt::NoBrush);
    // The frame takes a fifth of each side, but at least 12 x 10, and sits in the middle: 120 x 80
    // gives a 24 x 16 frame at (48, 32).
    const int w = qMax(W / 5, 12), h = qMax(H / 5, 10);
    const int x0 = (W - w) / 2, y0 = (H - h) / 2;
    const int x1 = x0 + w - 1, y1 = y0 + h - 1;
    painter.drawRoundedRect(QRect(x0, y0, w, h), 2, 2, Qt::AbsoluteSize);
    painter.setBrush(QColor(ui_color::slider_handle));
    painter.drawEllipse(QRect(x0 + w / 4 - w / 10, y0 + h / 3 - w / 10, 2 * (w / 10), 2 * (w / 10)));
    painter.setBrush(Qt::NoBrush);
    const QPoint mountain[] = {{x0 + w / 5, y1 - h / 6}, {x0 + w / 2, y0 + h / 2}, {x1 - w / 6, y1 - h / 6}};
    painter.drawPolyline(mountain, 3);
    return pixmap;
}

void applyPlaceholderIcon(QPushButton* button)
{
    if (!button)
        return;
    QSize size = button->size();
    // A button with an empty size still gets a picture, in a stand-by size of 3:2.
    if (size.width() < 1 || size.height() < 1)
        size = QSize(120, 80);
    const QPixmap placeholder = drawImagePlaceholder(size);
    button->setIcon(QIcon(placeholder));
    button->setIconSize(placeholder.size());
}

QPixmap renderCategoryIcon(const QPixmap& source, QSize size)
{
    const int W = qMax(1, size.width()), H = qMax(1, size.height());
    const qreal ratio = source.isNull() ? 1.0 : source.devicePixelRatio();
    QPixmap pixmap(int(W * ratio), int(H * ratio));
    // From here on the painter works in logical units: at ratio 2 a 72 x 48 icon has 144 x 96
    // pixels but is still drawn as 72 x 48.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half pixel inset centres the one unit wide border on whole units, so that at ratio 1 its
    // straight edges do not smear over two pixels.
    const QRectF frame(0.5, 0.5, W - 1, H - 1);
    QPainterPath rounded;
    rounded.addRoundedRect(frame, 4, 4);
    painter.fillPath(rounded, QColor(ui_color::field));
    if (!source.isNull()) {
        const QPixmap scaled = source.scaled(W, H, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const qreal d = qMax<qreal>(1.0, scaled.devicePixelRatio());
        painter.save();
        painter.setClipPath(rounded, Qt::ReplaceClip);
        painter.drawPixmap(QPointF((W - scaled.width() / d) / 2.0, (H - scaled.height() / d) / 2.0), scaled);
        // The clip must be lifted before the border is drawn, or it would cut off the outer half
        // of the line.
        painter.restore();
    }
    painter.setPen(QPen(QColor(ui_color::border), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(frame, 4, 4);
    return pixmap;
}

int usableScreenHeight(const QWidget* widget)
{
    const QWidget* window = widget ? widget->window() : nullptr;
    // A window has no handle until its native window exists, so an early call falls through to the
    // primary screen.
    if (window && window->windowHandle() && window->windowHandle()->screen())
        return window->windowHandle()->screen()->availableGeometry().height();
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->availableGeometry().height() : 0;
}

QPixmap cellPresentation(const QPixmap& thumbnail, QSize cell, bool hovered)
{
    QPixmap scaled = thumbnail.scaled(cell, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // A 300 x 200 thumbnail for a 120 x 120 cell is scaled to 180 x 120 and then loses 30 pixels
    // on either side.
    if (scaled.size() != cell)
        scaled = scaled.copy(visualizer_geometry::cellCrop(scaled.size(), cell));
    if (!hovered)
        return scaled;
    // Painting detaches the pixmap from any data it shares, so the caller's thumbnail stays
    // unbrightened.
    QPainter painter(&scaled);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QColor white(ui_color::white);
    white.setAlpha(20);
    painter.fillRect(scaled.rect(), white);
    return scaled;
}
