/*
 * Gives a QTextEdit fixed dark colours for its normal and disabled states and its tooltips, all
 * set once at construction.
 */
#include "textedit.h"

#include "vel/ui/style_appliers.h"

namespace vel {

textedit::textedit(const QString& text, QWidget* parent) : QTextEdit(text, parent)
{
    // Qt style sheets write "::" in class names as "--", so this selector matches vel::textedit.
    setStyleSheet(QStringLiteral(
        "vel--textedit{    background:rgb(38,38,38);    color:rgb(198,213,210);    border: 1px solid rgb(99,99,99);"
        "    selection-background-color:rgb(198,213,210);    selection-color: #000;}"
        "vel--textedit:disabled{    border: 1px solid rgb(75,75,75);    background: rgb(47,47,47);"
        "    color: rgb(100,100,100);}"
        "QToolTip{border:1px solid rgb(99,99,99);background-image:none;background-color:rgb(47,47,47);}"));
    style_scroll_bars(this);
    setAttribute(Qt::WA_MacShowFocusRect, false);
}

textedit::~textedit() = default;

} // namespace vel
