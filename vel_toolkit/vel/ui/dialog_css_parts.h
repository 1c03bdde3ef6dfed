#pragma once

// Pieces of the dark dialog style sheets that the message boxes and the input dialogs share.

namespace vel::dialog_css_parts {

// The dark 9-slice buttons of the framed boxes and dialogs.
inline constexpr const char* dark_buttons =
    "QAbstractButton{padding-left:0.5em; padding-top: 0.5ex; padding-right: 0.5em; padding-bottom: 0.25ex"
    "; border-style:none;border-width:3px;border-image:url(:/gui/button/dark_normal.png) 3 stretch;}QAbst"
    "ractButton::pressed{border-style:none;border-width:3px;border-image:url(:/gui/button/dark_pressed.pn"
    "g) 3 stretch;}QAbstractButton::hover{color:#f0f0f0;}QAbstractButton::disabled{color:rgba(129,136,133"
    ",50%);}";

// Combo box arrow, tool tip and scroll bar rules at the end of both input dialog styles.
inline constexpr const char* arrow_tooltip_scrollbar =
    "QComboBox::down-arrow{image:url(:/gui/combobox/arrow.png);width:20;}QToolTip{border:1px solid rgb(99"
    ",99,99);background-image:none;background-color:rgb(47,47,47);}QScrollBar:vertical{border: none; back"
    "ground-color:rgb(47,47,47); width:11px; margin: 0px 0px 0px 0px; }QScrollBar::handle:vertical{border"
    ": 1px solid black; border-radius: 5px; background: rgb(0,0,0); min-height: 20px;}QScrollBar::add-lin"
    "e:vertical{background: black; height: 0px; subcontrol-position: bottom; subcontrol-origin: margin;}Q"
    "ScrollBar::sub-line:vertical{background: black; height: 0px; subcontrol-position: top; subcontrol-or"
    "igin: margin;}";

} // namespace vel::dialog_css_parts
