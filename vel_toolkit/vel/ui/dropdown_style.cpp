/*
 * Supplies the style sheets and the arrow image of the dark dropdown. apply_popup_style stores
 * both sheets in the combo box, and wire_dropdown calls it before it installs the painting
 * callback.
 */
#include "vel/ui/dropdown_style.h"

QString popup_list_css(const QColor& border)
{
    // One arg call fills each repeated %1, so field and list share the fill colour. The rules
    // reach only a widget with the object name vel--popup.
    return QStringLiteral("#vel--popup{background-color:%1;border:1px solid %2;}#vel--popup "
                          "QAbstractItemView{background-color:%1;outline:0;}#vel--popup "
                          "QAbstractItemView::item:selected{background-color:%1;color:%3;}")
        .arg(ui_color::css(ui_color::popup_fill), ui_color::css(border), ui_color::css(ui_color::popup_text_selected));
}

QString popup_scrollbar_css()
{
    return QStringLiteral("QScrollBar:vertical{background-color:%1;}QScrollBar::handle:vertical{background:%2;border:"
                          "1px solid %2;}")
        .arg(ui_color::css(ui_color::popup_scrollbar_track), ui_color::css(ui_color::popup_scrollbar_handle));
}

void apply_popup_style(vel::native_button_combobox* combo, const QColor& border)
{
    if (!combo)
        return;
    combo->popup_style = popup_list_css(border);
    combo->extra_scroll_bar_style = popup_scrollbar_css();
    combo->popup_corner_radius = 8;
}

namespace ui_color {

const QImage& dropdown_arrow()
{
    static const QImage arrow(QStringLiteral(":/images/dropdown_icon.png"));
    return arrow;
}

} // namespace ui_color
