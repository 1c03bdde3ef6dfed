/*
 * Gives the asset bar's widgets their flat colours and icon buttons. The css helpers only return a
 * string for the caller to set, while fill_background and make_flat_icon_button change the widget
 * they are handed. No state is kept between calls.
 */
#include "nexo_bar_style.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/icon_hover_filter.h"
#include "vel/ui/tinted_icons.h"

#include <QPainter>
#include <QScrollArea>

namespace nexo_bar_style {

QString named_background_css(const QString& object_name, ui_color::rgb colour)
{
    return QStringLiteral("#%1{background-color:%2;border:none;}").arg(object_name, ui_color::css(colour));
}

namespace {

// Covering each listed group keeps the colour when the widget is disabled or its window is
// inactive. WA_StyledBackground lets a plain QWidget draw the background from its style sheet.
void paint_palette(QWidget* widget, ui_color::rgb colour)
{
    QPalette palette = widget->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive})
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
            palette.setBrush(group, role, QColor(colour));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    widget->setAttribute(Qt::WA_StyledBackground);
}

} // namespace

void fill_background(QWidget* widget, ui_color::rgb colour)
{
    paint_palette(widget, colour);
    // The viewport is a separate widget over the area's inside, so it needs the colour as well.
    if (auto* area = qobject_cast<QScrollArea*>(widget))
        paint_palette(area->viewport(), colour);
}

QString filter_button_css(ui_color::rgb normal, ui_color::rgb hover)
{
    return QStringLiteral("QPushButton{background:transparent;color:%1;}QPushButton::hover{color:%2;}")
        .arg(ui_color::css(normal), ui_color::css(hover));
}

QString scroller_css(ui_color::rgb colour)
{
    return QStringLiteral("QScrollArea{border:none;background-color:%1;}#scrollarea_widget{background-color:%1;border:none;}")
        .arg(ui_color::css(colour));
}

void make_flat_icon_button(vel::button_dark_flat* button, const QImage& image, int size)
{
    button->set_type(QStringLiteral("blank"));
    button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}"));
    add_tooltip_style(button);
    // A null image has no proportions to fit, so the button becomes a square of `size`.
    button->setFixedSize(image.isNull() ? QSize(size, size) : vel::fit_size(image.size(), QSize(size, size)));
    new ui_color::icon_hover_filter(button, button);
    // The tint is picked at each paint, so a hover change shows only after a repaint.
    button->custom_paint = [button, image](QPainter& painter) {
        const QColor tint = button->underMouse() ? QColor(ui_color::text_preview) : QColor(ui_color::icon);
        draw_image_fitted(painter, button->rect(), image, tint);
    };
}

} // namespace nexo_bar_style
