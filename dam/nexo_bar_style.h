#pragma once

// The look shared by the rows of the asset bar: each is painted in its colour through a style
// sheet and through the palette, so both styled and plain children show it.

#include "vel/ui/palette.h"

#include <QImage>
#include <QString>

class QWidget;

namespace vel {
class button_dark_flat;
}

namespace nexo_bar_style {

QString named_background_css(const QString& object_name, ui_color::rgb colour);
void fill_background(QWidget* widget, ui_color::rgb colour);
QString filter_button_css(ui_color::rgb normal, ui_color::rgb hover);
QString scroller_css(ui_color::rgb colour);
// A borderless button showing `image` fitted into `size` px, brighter while hovered.
void make_flat_icon_button(vel::button_dark_flat* button, const QImage& image, int size);

} // namespace nexo_bar_style
