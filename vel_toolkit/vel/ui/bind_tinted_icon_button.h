#pragma once

#include "vel/ui/icon_hover_filter.h"
#include "vel/ui/palette.h"
#include "vel/ui/tinted_icons.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace ui_color {

// Makes a flat button a borderless image button tinted `icon`, or `text_preview` while the mouse is
// over hover_source (the button itself when null).
template<typename Button>
void bind_tinted_icon_button(Button* button, const QImage& image, int size, QWidget* hover_source)
{
    if (!button)
        return;
    button->set_type(QStringLiteral("blank"));
    button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}") + tooltip_css());
    button->setFixedSize(vel::fit_size(image.size(), QSize(size, size)));
    QWidget* hover = hover_source ? hover_source : button;
    new icon_hover_filter(hover, button);
    QPointer<QWidget> hover_guard(hover);
    button->custom_paint = [button, image, hover_guard](QPainter& painter) {
        const bool hovered = hover_guard && hover_guard->underMouse();
        draw_image_fitted(painter, button->rect(), image, hovered ? QColor(text_preview) : QColor(icon));
    };
}

} // namespace ui_color
