/*
 * Sorts the mouse input over a tile into clicks, drags and hover, with the state of the gesture
 * (press_pos and drag_started) kept on the tile. A press records where it began, a move past the
 * start-drag distance begins a drag, and a release with drag_started set is no click. Any other
 * left release near the press on a cloud tile asks for a download or an open, depending on whether
 * the press fell on the arrow.
 */
#include "thumbnail_button_events.h"

#include "widget_thumbnail.h"

#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QMouseEvent>

thumbnail_button_events::thumbnail_button_events(widget_thumbnail* owner)
    : vel::button_dark_flat(QString(), owner), tile(owner)
{
}

thumbnail_button_events::~thumbnail_button_events() = default;

void thumbnail_button_events::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        tile->drag_started = false;
        tile->press_pos = event->position().toPoint();
    }
    vel::button_dark_flat::mousePressEvent(event);
}

void thumbnail_button_events::mouseReleaseEvent(QMouseEvent* event)
{
    if (tile->drag_started) {
        tile->drag_started = false;
        // The base handler is skipped so that no click is emitted, so the pressed look has to be
        // undone here.
        setDown(false);
        event->accept();
        return;
    }
    // Worked out before the base handler runs, because its click may change or delete the tile.
    // The press position decides, not the release position.
    const bool on_arrow = tile->kind == widget_thumbnail::cloud && widget_thumbnail::show_download_arrows
                          && !tile->transfer_active && tile->transfer_arrow_hit_rect().contains(tile->press_pos);
    // The tile may be discarded by what the click sets off.
    QPointer<widget_thumbnail> guard(tile);
    vel::button_dark_flat::mouseReleaseEvent(event);
    // For tiles of other kinds the base button's own click is all that happens.
    if (!guard || tile->kind != widget_thumbnail::cloud)
        return;
    const QPoint pos = event->position().toPoint();
    if ((pos - tile->press_pos).manhattanLength() >= QApplication::startDragDistance()
        || event->button() != Qt::LeftButton || !rect().contains(pos))
        return;
    // The transfer state is read again, as the click handlers may have changed it.
    if (on_arrow && !tile->transfer_active) {
        emit tile->download_requested(tile);
        return;
    }
    const bool add = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    emit tile->open_requested(tile, add);
}

void thumbnail_button_events::mouseMoveEvent(QMouseEvent* event)
{
    // Upload tiles neither start drags nor react to the arrow.
    if (tile->kind == widget_thumbnail::upload) {
        vel::button_dark_flat::mouseMoveEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    tile->update_download_arrow_hover(pos);
    if ((event->buttons() & Qt::LeftButton)
        && (pos - tile->press_pos).manhattanLength() >= QApplication::startDragDistance()) {
        tile->start_drag(event);
        return;
    }
    vel::button_dark_flat::mouseMoveEvent(event);
}

void thumbnail_button_events::enterEvent(QEnterEvent* event)
{
    vel::button_dark_flat::enterEvent(event);
    tile->apply_download_cursor();
    if (tile->arrow_reacts())
        tile->animate_download_arrow(tile->transfer_arrow_hit_rect().contains(event->position().toPoint()));
    emit tile->hover_entered(tile);
}

void thumbnail_button_events::leaveEvent(QEvent* event)
{
    vel::button_dark_flat::leaveEvent(event);
    tile->unsetCursor();
    unsetCursor();
    tile->animate_download_arrow(false);
    emit tile->hover_left(tile);
}
