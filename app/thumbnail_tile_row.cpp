#include "thumbnail_tile_row.h"

#include "dam/widget_thumbnail.h"

#include <QBoxLayout>
#include <QPair>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace thumbnail_tile_row {

QList<widget_thumbnail*> make_and_place(QBoxLayout* layout, const QStringList& paths, const QHash<QString, int>& place,
                                        const std::function<void(widget_thumbnail*)>& setup)
{
    QList<widget_thumbnail*> made;
    for (const QString& path : paths) {
        auto* tile = new widget_thumbnail(path, layout->parentWidget());
        // Hidden until all are placed: the layout then does not show each one alone.
        tile->hide();
        setup(tile);
        made.append(tile);
    }
    QList<QPair<widget_thumbnail*, int>> order;
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (auto* tile = qobject_cast<widget_thumbnail*>(item->widget()))
            order.append({tile, place.value(tile->path, -1)});
        delete item;
    }
    for (widget_thumbnail* tile : made)
        order.append({tile, place.value(tile->path, -1)});
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [tile, index] : order)
        layout->addWidget(tile, 0);
    layout->addStretch(1);
    // On the next turn, as a layout shows the widgets added to it: a tile shown
    // at once could take the focus of a widget hidden later in this turn.
    QList<QPointer<widget_thumbnail>> shown(made.cbegin(), made.cend());
    QTimer::singleShot(0, layout->parentWidget(), [layout = QPointer<QBoxLayout>(layout), shown] {
        if (!layout)
            return;
        // Showing a tile lays out its row; disabled, the row is laid out once, afterwards.
        layout->setEnabled(false);
        for (const QPointer<widget_thumbnail>& tile : shown)
            if (tile)
                tile->show();
        layout->setEnabled(true);
        layout->invalidate();
    });
    return made;
}

} // namespace thumbnail_tile_row
