/*
 * A dark line edit whose border colour comes from border_color by way of a style sheet. The
 * constructor builds the sheet once, so a later change of the colour shows only after
 * update_style_sheet is called again.
 */
#include "vel/ui/lineedit.h"

namespace vel {

lineedit::lineedit(QWidget* parent) : QLineEdit(parent)
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
    update_style_sheet();
}

lineedit::~lineedit() = default;

void lineedit::update_style_sheet()
{
    // Red 255, green 0 and blue 16 give "255,0,16"; alpha is dropped. The disabled state keeps its
    // fixed grey border.
    const QString colour = QStringLiteral("%1,%2,%3").arg(border_color.red()).arg(border_color.green()).arg(
        border_color.blue());
    setStyleSheet(QStringLiteral("vel--lineedit{    background:rgb(38,38,38);    color:rgb(198,213,210);    border: "
                                 "1px solid rgb(%1);    selection-background-color:rgb(198,213,210);    "
                                 "selection-color: #000;}vel--lineedit:disabled{    border: 1px solid "
                                 "rgb(75,75,75);    background: rgb(47,47,47);    color: "
                                 "rgb(100,100,100);}QToolTip{border:1px solid "
                                 "rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}")
                      .arg(colour));
}

} // namespace vel
