#pragma once

// Recoloured icons and images fitted into boxes.

#include "vel/ui/palette.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;
class QWidget;

namespace vel {

// Fits an image of size `image` into `box` keeping its aspect ratio; no side becomes 0.
QSize fit_size(QSize image, QSize box);

// The image at path in ARGB32 with every visible pixel that is not near black recoloured.
QImage tint_image(const QString& path, ui_color::rgb color);

} // namespace vel

// Draws the image fitted and centred into rect at the device's pixel density; an invalid tint keeps its colours.
void draw_image_fitted(QPainter& painter, const QRect& rect, const QImage& image, const QColor& tint);

namespace ui_color {

// Normal (tint), Active (text_preview) and Disabled (border_faint) pixmaps at device pixel ratio 2.
QIcon make_tinted_icon(const QImage& image, int size, int padding, const QColor& tint);

// Shows the image in `icon` and, while the mouse is over the widget, in `text_preview`.
void bind_hover_icon(QWidget* widget, const QImage& image, int size, int padding,
                     const std::function<void(const QIcon&)>& set_icon);

} // namespace ui_color
