/*
 * Replaces three style fragments of button_dark with flat, text-coloured rules, and offers a
 * factory for a button without text.
 */
#include "vel/ui/button_dark_flat.h"

namespace vel {

button_dark_flat::button_dark_flat(const QString& text, QWidget* parent) : button_dark(text, parent)
{
    // The %1 %2 %3 markers sit inside a CSS comment, so filling them in with plain values leaves
    // the look unchanged.
    base_style = QStringLiteral(
        "QPushButton{color:rgb(146,152,148);border-style:none;border-width:3px;border-image:url(:/gui/button/"
        "blank_normal.png) 3 stretch;font-size:12px;background:transparent;}QPushButton::hover{color:#d0d0d0;}"
        "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);color:rgb(228,"
        "228,228);font-size:10px;} /*%1 %2 %3*/");
    checked_style = QStringLiteral(
        "QPushButton::checked      {color:rgb(228,228,228);}QPushButton::checked:hover{color:rgb(255,255,255);}");
    pressed_style = QStringLiteral("QPushButton::checked      {color:rgb(228,228,228);}");
    setContentsMargins(0, 0, 0, 0);
}

button_dark_flat::~button_dark_flat() = default;

} // namespace vel

// With a null parent the caller owns the button; otherwise the parent deletes it.
vel::button_dark_flat* construct_untitled_button_dark_flat(QWidget* parent)
{
    return new vel::button_dark_flat(QString(), parent);
}
