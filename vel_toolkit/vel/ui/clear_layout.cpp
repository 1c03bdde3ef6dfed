/*
 * Drains a layout from the front until takeAt returns null, recursing into nested layouts.
 */
#include "clear_layout.h"

#include <QLayout>
#include <QWidget>

namespace vel {

void clear_layout(QLayout* layout)
{
    if (!layout)
        return;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            layout->removeWidget(widget);
            widget->hide();
            widget->deleteLater();
        }
        if (QLayout* nested = item->layout())
            clear_layout(nested);
        // A nested layout is its own item, so this deletes it too and must follow the recursion.
        delete item;
    }
}

} // namespace vel
