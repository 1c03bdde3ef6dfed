/*
 * Forwards five kinds of event to optional callbacks; an empty one is skipped. Moves, resizes and
 * scrolls go through the base class first, so the callback sees the updated area, whereas drag and
 * drop callbacks run before the base class.
 */
#include "vel/ui/scrollarea_with_events.h"

#include "vel/ui/style_appliers.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMoveEvent>
#include <QResizeEvent>

namespace vel {

scrollarea_with_events::scrollarea_with_events(QWidget* parent) : QScrollArea(parent)
{
    setStyleSheet(QStringLiteral("QScrollArea{border-style:none;}"));
    setContentsMargins(0, 0, 0, 0);
    setWidgetResizable(true);
    // Must follow setStyleSheet above: it appends a corner rule to the area's sheet, which a later
    // setStyleSheet would replace.
    style_scroll_bars(this);
}

scrollarea_with_events::~scrollarea_with_events() = default;

void scrollarea_with_events::moveEvent(QMoveEvent* event)
{
    QScrollArea::moveEvent(event);
    if (on_move)
        on_move(event);
}

void scrollarea_with_events::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (on_resize)
        on_resize(event);
}

void scrollarea_with_events::dragEnterEvent(QDragEnterEvent* event)
{
    if (on_drag_enter)
        on_drag_enter(event);
    QScrollArea::dragEnterEvent(event);
}

void scrollarea_with_events::dropEvent(QDropEvent* event)
{
    if (on_drop)
        on_drop(event);
    QScrollArea::dropEvent(event);
}

void scrollarea_with_events::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    if (on_scroll)
        on_scroll(dx, dy);
}

} // namespace vel
