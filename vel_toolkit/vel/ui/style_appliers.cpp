/*
 * Changes the look of existing widgets through style sheets. The area and button rules are
 * appended to the sheet already there, while each scroll bar's own sheet is replaced. A null
 * widget or area is ignored.
 */
#include "vel/ui/style_appliers.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>

namespace {

// The add-line and sub-line parts are the arrow buttons; a height of 0 removes them. The radius of
// 5 nearly halves the 11-pixel width, which rounds the handle's ends.
const char* const vertical_bar_css =
    "QScrollBar:vertical {    border: none;    background-color:rgb(47,47,47);    width:11px;        margin: 0px 0px "
    "0px 0px;}QScrollBar::handle:vertical {    border: 1px solid black;    border-radius: 5px;    background: "
    "rgb(0,0,0);    min-height: 20px;}QScrollBar::add-line:vertical {    background: black;    height: 0px;    "
    "subcontrol-position: bottom;    subcontrol-origin: margin;}QScrollBar::sub-line:vertical {    background: "
    "black;    height: 0px;    subcontrol-position: top;    subcontrol-origin: margin;}";

const char* const horizontal_bar_css =
    "QScrollBar:horizontal {    border: none;    background-color:rgb(47,47,47);    height:11px;    margin: 0px "
    "0px 0px 0px;}QScrollBar::handle:horizontal {    border: 1px solid black;    border-radius: 5px;    "
    "background: rgb(0,0,0);    min-width: 20px;}QScrollBar::add-line:horizontal {    background: black;    "
    "width: 0px;    subcontrol-position: left;    subcontrol-origin: margin;}QScrollBar::sub-line:horizontal {    "
    "background: black;    width: 0px;    subcontrol-position: right;    subcontrol-origin: margin;}";

const char* const corner_css = "QAbstractScrollArea::corner {    background: rgb(47,47,47);    border: none;}";

} // namespace

void add_left_aligned_button_style(QWidget* widget)
{
    if (!widget)
        return;
    // Existing text must consist of full rules with selectors, because bare declarations followed
    // by a rule do not parse.
    widget->setStyleSheet(widget->styleSheet() + QStringLiteral("QPushButton{text-align:left;background:transparent;}"));
}

namespace vel {

void style_scroll_bars(QAbstractScrollArea* area)
{
    if (!area)
        return;
    QStyle* fusion = QStyleFactory::create(QStringLiteral("fusion"));
    if (fusion) {
        // QWidget::setStyle does not take ownership, so the area becomes the parent and deletes
        // the style with itself. One instance serves both bars. If the factory returns null, the
        // bars keep their style and only get the sheets.
        fusion->setParent(area);
        area->verticalScrollBar()->setStyle(fusion);
        area->horizontalScrollBar()->setStyle(fusion);
    }
    area->verticalScrollBar()->setStyleSheet(QString::fromLatin1(vertical_bar_css));
    area->horizontalScrollBar()->setStyleSheet(QString::fromLatin1(horizontal_bar_css));
    area->setStyleSheet(area->styleSheet() + QString::fromLatin1(corner_css));
}

} // namespace vel

void apply_dark_scrollbars(QAbstractScrollArea* area)
{
    vel::style_scroll_bars(area);
}
