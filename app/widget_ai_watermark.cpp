/*
 * Loads a label image once, scales it to the chooser's size and paints it centred over a flat
 * button. If loading fails, the image stays null and only the button is painted.
 */
#include "widget_ai_watermark.h"

#include "ai_watermark_geometry.h"

#include <QPainter>

widget_ai_watermark::widget_ai_watermark(const QString& path, QWidget* parent)
    : vel::button_dark_flat(QString(), parent), path(path)
{
    const vel::image_unified<vel::image_crossbreed> loaded(path, true, false, false);
    if (!loaded.isNull()) {
        const QSize size = ai_watermark_geometry::chooser_image_size(loaded.size());
        image = loaded.scaled_bilinear(size.width(), size.height());
    }
}

QRect widget_ai_watermark::fitted_rect(QSize image_size, QSize widget_size)
{
    // An empty size would lead to a division by zero below.
    if (image_size.isEmpty() || widget_size.isEmpty())
        return {};
    const double a = double(image_size.width()) / image_size.height();
    QSize target;
    // An image wider in proportion than the widget fills its width, otherwise its height: 200x100
    // in 100x100 gives 100x50 at (0, 25).
    if (a > double(widget_size.width()) / widget_size.height())
        target = QSize(widget_size.width(), int(widget_size.width() / a));
    else
        target = QSize(int(a * widget_size.height()), widget_size.height());
    const QPoint top_left(widget_size.width() / 2 - target.width() / 2, widget_size.height() / 2 - target.height() / 2);
    return QRect(top_left, target);
}

void widget_ai_watermark::paintEvent(QPaintEvent* event)
{
    // The button paints first, so that its background lies under the image.
    vel::button_dark_flat::paintEvent(event);
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fitted_rect(image.size(), size()), image);
}
