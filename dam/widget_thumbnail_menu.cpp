#include "widget_thumbnail.h"

#include <QContextMenuEvent>

void widget_thumbnail::contextMenuEvent(QContextMenuEvent* event)
{
    // Cloud tiles and placeholders leave the event to their bar, which has the asset menu.
    if (kind == upload || path.isEmpty()) {
        event->ignore();
        return;
    }
    event->accept();
    show_file_menu(event->globalPos());
}

void widget_thumbnail::show_file_menu(const QPoint&)
{
}

void widget_thumbnail::action_rename()
{
}
