#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QBoxLayout;
class widget_thumbnail;

// Tiles of a thumbnail row made in batches: a tile shown on its own lays the
// whole row out again, so a folder of a thousand pictures took a second
// before its first thumbnail could be painted.
namespace thumbnail_tile_row {

// Tiles made in one turn of the event loop: more than a wide screen shows,
// few enough that the first thumbnails are painted without waiting for the rest.
inline constexpr int tiles_per_turn = 64;

// A tile for each path, a child of the layout's widget, handed to setup;
// then every tile of the layout goes to its place (its path's value in
// place, unknown paths first, the trailing stretch rebuilt) and the new ones
// are shown together on the next turn of the event loop. Gives the new tiles.
QList<widget_thumbnail*> make_and_place(QBoxLayout* layout, const QStringList& paths, const QHash<QString, int>& place,
                                        const std::function<void(widget_thumbnail*)>& setup);

} // namespace thumbnail_tile_row
