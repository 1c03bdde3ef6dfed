#pragma once

// Flat dark dropdown look for the button combo box: popup list and scroll bar styles, and the painted field.

#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"
#include "vel/ui/tinted_icons.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

QString popup_list_css(const QColor& border);
QString popup_scrollbar_css();
void apply_popup_style(vel::native_button_combobox* combo, const QColor& border);

namespace ui_color {

// The arrow of the dropdown field, loaded once.
const QImage& dropdown_arrow();

template<typename Combo>
void paint_dropdown(QPainter& painter, Combo* combo)
{
    const int w = combo->width(), h = combo->height();
    if (!combo->isEnabled())
        painter.setOpacity(0.5);
    painter.setPen(QPen(QColor(border), 1.0));
    painter.setBrush(QColor(field));
    painter.drawRoundedRect(QRectF(1, 1, w - 3, h - 3), 5, 5);
    painter.setPen(QColor(text));
    painter.drawText(QRect(QPoint(20, 0), QPoint(w - 31, h - 1)), Qt::AlignLeft | Qt::AlignVCenter, combo->caption);
    const QImage& arrow = dropdown_arrow();
    const QSize fitted = vel::fit_size(arrow.size(), QSize(12, 12));
    draw_image_fitted(painter, QRect(w - fitted.width() - 12, h / 2 - fitted.height() / 2, fitted.width(), fitted.height()),
                      arrow, QColor(icon));
}

template<typename Combo>
void wire_dropdown(Combo* combo)
{
    apply_popup_style(combo, QColor(popup_border));
    combo->paint_callback = [combo](QPainter& painter) { paint_dropdown(painter, combo); };
}

} // namespace ui_color
