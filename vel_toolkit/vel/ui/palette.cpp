/*
 * Builds Qt style sheet text from the palette's colours. ui_color::css turns one colour into sheet
 * syntax, and the other functions insert its result into their templates. Each call returns a new
 * string and keeps no state.
 */
#include "vel/ui/palette.h"

namespace ui_color {

QString css(const QColor& color)
{
    // Alpha is written as 0 to 255: QColor(47, 47, 47) gives "rgb(47,47,47)", and with alpha 128
    // "rgba(47,47,47,128)".
    if (color.alpha() == 255)
        return QStringLiteral("rgb(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue());
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString text_css(rgb color, int pixel_size)
{
    return QStringLiteral("color:%1;font-size:%2px;").arg(css(color)).arg(pixel_size);
}

QString tooltip_css()
{
    // The text_css part ends with its own semicolon, so none follows %3.
    return QStringLiteral("QToolTip{border:1px solid %1;background-image:none;background-color:%2;%3}")
        .arg(css(tooltip_border), css(panel), text_css(text, 12));
}

QString menu_css()
{
    // Arguments are matched by number, not by place in the text: %5 is the fifth one, the popup
    // border, though it appears before %2.
    return QStringLiteral(
               "QMenu{background-color:%1;border:1px solid %5;border-radius:%6px;padding:0px;}"
               "QMenu::item{padding:6px 18px 6px 12px;border-radius:4px;background:transparent;color:%7;}"
               "QMenu::item:selected{background-color:%2;color:%3;}"
               "QMenu::icon{left:8px;}"
               "QMenu::separator{height:1px;background:%4;margin:4px 6px;}")
        .arg(css(canvas), css(selected), css(text_body), css(border), css(popup_border), QString::number(8),
             css(text_sage));
}

} // namespace ui_color

QString text_color_css(ui_color::rgb color)
{
    return QStringLiteral("color:%1;").arg(ui_color::css(color));
}

QString menu_css()
{
    // The extra rules keep a disabled entry dim under the pointer and give it the menu's own
    // background, so it does not look selectable.
    return ui_color::menu_css()
        + QStringLiteral("QMenu::item:disabled{color:%1;}QMenu::item:disabled:selected{background-color:%2;color:%1;}")
              .arg(ui_color::css(ui_color::text_disabled_menu), ui_color::css(ui_color::canvas));
}

QString line_edit_css()
{
    return QStringLiteral("QLineEdit {    background-color:%1;    border: 1px solid %2;    border-radius: 3px;    "
                          "padding: 5px;    color:%3;}QLineEdit:focus {    border: 2px solid %4;}")
        .arg(ui_color::css(ui_color::field_alt), ui_color::css(ui_color::border_faint),
             ui_color::css(ui_color::text_body), ui_color::css(ui_color::focus));
}

QString dialog_css()
{
    return QStringLiteral("QDialog{background-color:%1;color:%2;}")
        .arg(ui_color::css(ui_color::canvas), ui_color::css(ui_color::text_body));
}

QString scrollarea_widget_css(ui_color::rgb color)
{
    // The selector matches by object name, so the sheet has no effect unless the widget is named
    // scrollarea_widget.
    return QStringLiteral("#scrollarea_widget{background-color:%1;border:none;}").arg(ui_color::css(color));
}
