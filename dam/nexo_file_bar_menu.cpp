#include "nexo_file_bar.h"

#include <QContextMenuEvent>

// The tiles' asset menu opens here: cloud tiles leave their context menu event to the bar.
void nexo_file_bar::contextMenuEvent(QContextMenuEvent* event)
{
    event->ignore();
}
