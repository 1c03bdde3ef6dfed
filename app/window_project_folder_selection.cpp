/*
 * Keeps track of which thumbnails are selected, marked for multi edit or hovered, across the local
 * row and the cloud file bar. One tile is selected through a static pointer, further tiles carry a
 * mark of their own, and a second static pointer is the anchor for Shift ranges. Clicks change the
 * marks and then refresh the token prices and the warning icon, which depend on them. Hover
 * changes set the hovered tile first and then rebuild the breadcrumb, which reads it.
 */
#include "window_project_folder.h"

#include "main_window.h"

#include "dam/nexo_asset_fetch.h"
#include "dam/nexo_file_bar.h"
#include "dam/widget_thumbnail.h"
#include "window_styles.h"

#include "vel/ui/label.h"
#include "vel/ui/message_box.h"
#include "vel/ui/scrollarea_with_events.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>

namespace {
// Returns the tiles in layout order, which the range marking relies on. Stretches and other
// widgets are skipped, and a null layout gives an empty list.
QList<widget_thumbnail*> tiles_in(const QLayout* layout)
{
    QList<widget_thumbnail*> tiles;
    if (!layout)
        return tiles;
    for (int i = 0; i < layout->count(); ++i)
        if (auto* tile = qobject_cast<widget_thumbnail*>(layout->itemAt(i)->widget()))
            tiles.append(tile);
    return tiles;
}

QList<widget_thumbnail*> bar_tiles(const nexo_file_bar* bar)
{
    return bar ? tiles_in(bar->thumbnail_layout()) : QList<widget_thumbnail*>();
}
} // namespace

QList<widget_thumbnail*> window_project_folder::local_row_tiles() const
{
    return tiles_in(local_thumbnail_layout);
}

// The selected tile comes first, then marked tiles of the local row, then those of the cloud bar.
// With B selected and A, B and C marked, the result is B, A, C: B is not listed twice.
QList<QPointer<widget_thumbnail>> window_project_folder::get_selected_thumbnails() const
{
    QList<QPointer<widget_thumbnail>> result;
    widget_thumbnail* selected = widget_thumbnail::widget_thumbnail_selected;
    if (selected)
        result.append(selected);
    for (widget_thumbnail* tile : local_row_tiles() + bar_tiles(window.dam().file_bar()))
        if (tile->multi_edit_mark && tile != selected)
            result.append(tile);
    return result;
}

// Clears the marks in both rows but leaves the selected tile and the range anchor alone.
void window_project_folder::deselect_thumbnails()
{
    for (widget_thumbnail* tile : local_row_tiles() + bar_tiles(window.dam().file_bar())) {
        tile->multi_edit_mark = false;
        tile->update();
    }
}

// A null tile clears the selection but keeps the range anchor. The old tile is repainted too, so
// that it loses its highlight.
void window_project_folder::assign_selected_thumbnail(QPointer<widget_thumbnail> tile)
{
    QPointer<widget_thumbnail> old = widget_thumbnail::widget_thumbnail_selected;
    widget_thumbnail::widget_thumbnail_selected = tile;
    if (tile)
        widget_thumbnail::widget_thumbnail_newest_selected = tile;
    if (old && old.data() != tile.data())
        old->update();
    if (!tile)
        return;
    tile->update();
    if (tile->kind == widget_thumbnail::cloud) {
        if (window.dam().file_bar())
            window.dam().file_bar()->reveal(tile);
    } else if (local_thumbnail_scroll) {
        // Margins far larger than the viewport make Qt centre the tile instead of just bringing
        // its edge into view.
        local_thumbnail_scroll->ensureWidgetVisible(tile, 10000, 10000);
    }
}

namespace {
// Marks the inclusive range between the tile and the anchor in the row; false when either is not in it.
bool mark_range(const QList<widget_thumbnail*>& row, widget_thumbnail* tile, widget_thumbnail* anchor, bool keep)
{
    // An anchor in the other row gives -1, and the function returns before any mark is touched.
    const int i = int(row.indexOf(tile));
    const int j = int(row.indexOf(anchor));
    if (i < 0 || j < 0)
        return false;
    // The tile may lie on either side of the anchor: tile 5 with anchor 2 marks 2 to 5, as does
    // tile 2 with anchor 5. Without keep, marks outside the range are cleared.
    const int a = std::min(i, j);
    const int b = std::max(i, j);
    for (int k = 0; k < row.size(); ++k) {
        const bool in_range = k >= a && k <= b;
        row[k]->multi_edit_mark = keep ? (row[k]->multi_edit_mark || in_range) : in_range;
        row[k]->update();
    }
    return true;
}

// Falls back to the selected tile and stores it as the anchor. Shift clicks do not move the
// anchor, so a second one spans a new range from the same start. Null if nothing was selected
// either.
widget_thumbnail* range_anchor()
{
    if (!widget_thumbnail::widget_thumbnail_newest_selected)
        widget_thumbnail::widget_thumbnail_newest_selected = widget_thumbnail::widget_thumbnail_selected;
    return widget_thumbnail::widget_thumbnail_newest_selected;
}
} // namespace

void window_project_folder::on_local_thumbnail_clicked(widget_thumbnail* tile, Qt::KeyboardModifiers modifiers)
{
    if (!tile)
        return;
    // Shift is tested before Ctrl, so that both together add a range to the existing marks instead
    // of toggling one tile.
    if (modifiers & Qt::ShiftModifier) {
        widget_thumbnail* anchor = range_anchor();
        if (!anchor || anchor == tile)
            return;
        if (!mark_range(local_row_tiles(), tile, anchor, modifiers & Qt::ControlModifier))
            return;
        window.update_token_prices();
        window.update_gen_edit_warning_icon();
        return;
    }
    if (modifiers & Qt::ControlModifier) {
        tile->multi_edit_mark = !tile->multi_edit_mark;
        widget_thumbnail::widget_thumbnail_newest_selected = tile;
        tile->update();
        window.update_token_prices();
        window.update_gen_edit_warning_icon();
        return;
    }
    // A plain click drops the marks and loads the file; the selected tile is not set here.
    widget_thumbnail::widget_thumbnail_newest_selected = tile;
    deselect_thumbnails();
    window.do_load_image(tile->path, false);
}

// Does the modifier clicks for a tile of either row and ignores a plain click. A range stays
// within the row that holds the tile.
void window_project_folder::mark_thumbnail_for_multi_edit(widget_thumbnail* tile, Qt::KeyboardModifiers modifiers)
{
    if (!tile)
        return;
    QList<widget_thumbnail*> row = local_row_tiles();
    if (!row.contains(tile))
        row = bar_tiles(window.dam().file_bar());
    if (!row.contains(tile))
        return;
    if (modifiers & Qt::ShiftModifier) {
        widget_thumbnail* anchor = range_anchor();
        if (!anchor || anchor == tile || !mark_range(row, tile, anchor, modifiers & Qt::ControlModifier))
            return;
    } else if (modifiers & Qt::ControlModifier) {
        tile->multi_edit_mark = !tile->multi_edit_mark;
        widget_thumbnail::widget_thumbnail_newest_selected = tile;
        tile->update();
    } else {
        return;
    }
    window.update_token_prices();
    window.update_gen_edit_warning_icon();
}

void window_project_folder::open_cloud_asset_in_view(widget_thumbnail* tile, bool keep_marks)
{
    if (!tile || tile->kind != widget_thumbnail::cloud || !window.dam().asset_fetch())
        return;
    // A running transfer is not started twice. If a new one can't start, marks and selection stay
    // as they were.
    if (!tile->transfer_active && !window.dam().asset_fetch()->start_for_main_view(tile))
        return;
    if (!keep_marks)
        deselect_thumbnails();
    assign_selected_thumbnail(tile);
}

// True means drawing may go ahead. On OK the marks are cleared, which leaves at most the selected
// tile; on Cancel they are kept.
bool window_project_folder::draw_bt_press_checks()
{
    if (get_selected_thumbnails().size() <= 1)
        return true;
    const auto answer = vel::message_box::warning(
        &window, tr("Continue with single image edit?"),
        tr("The Multi Image Edit feature can't be used together with the image markings feature.\n"
           "Continue with single image edit?"),
        QMessageBox::Ok | QMessageBox::Cancel);
    if (answer != QMessageBox::Ok)
        return false;
    deselect_thumbnails();
    return true;
}

void window_project_folder::update_local_breadcrumb()
{
    if (!local_breadcrumb_label)
        return;
    QString full = tr("Local Assets");
    if (!project_folder_.isEmpty()) {
        QString crumb = QDir::toNativeSeparators(QFileInfo(project_folder_).absoluteFilePath());
        QString file_name;
        // A hovered local tile wins over the shown file. Hovering a.png in /p/shots gives "Local
        // Assets > /p/shots > a.png"; a hovered cloud tile leaves the shown file's name in place.
        if (hovered_thumbnail_ && hovered_thumbnail_->kind != widget_thumbnail::cloud) {
            file_name = QFileInfo(hovered_thumbnail_->path).fileName();
        } else if (!window.image_view().shown_file().isEmpty()) {
            const QFileInfo shown(window.image_view().shown_file());
            // The shown file is named only if it lies directly in the project folder, not in a
            // subfolder.
            if (shown.isFile() && QFileInfo(shown.absolutePath()) == QFileInfo(project_folder_))
                file_name = shown.fileName();
        }
        if (!file_name.isEmpty())
            crumb += " > " + file_name;
        full = tr("Local Assets > %1").arg(crumb);
    }
    local_breadcrumb_label->setProperty("label_full_text", full);
    update_breadcrumb_elision(local_breadcrumb_label);
}

// Needs the tiles from left to right, in the same coordinates as the point. Returns -1 between no
// tiles or outside the row.
int window_project_folder::tile_hit_by(const QList<QRect>& tiles, QPoint point)
{
    const int n = int(tiles.size());
    for (int j = 0; j < n; ++j) {
        const QRect& r = tiles[j];
        // Each gap is split at its middle, so the hover doesn't flicker between tiles. With tiles
        // at 0 to 99 and 110 to 209, the first takes x up to 104 and the second starts at 105. The
        // outer edges are not widened.
        const int from = j > 0 ? (r.left() + tiles[j - 1].right() + 1) / 2 : r.left();
        const int to = j < n - 1 ? (r.right() + tiles[j + 1].left() + 1) / 2 - 1 : r.right();
        if (point.x() >= from && point.x() <= to && point.y() >= r.top() && point.y() <= r.bottom())
            return j;
    }
    return -1;
}

void window_project_folder::sync_thumbnail_breadcrumb_hover(QWidget* row, QPoint cursor)
{
    if (!row || !row->layout())
        return;
    if (window.dam().file_bar() && window.dam().file_bar()->is_thumbnail_host(row)) {
        window.dam().file_bar()->sync_hover(row);
        return;
    }
    if (row->layout() != local_thumbnail_layout)
        return;
    QList<widget_thumbnail*> tiles;
    QList<QRect> rects;
    for (widget_thumbnail* tile : local_row_tiles()) {
        // Hidden tiles are left out of both lists, so an index into the rectangles fits the tiles
        // too. The rectangles are global because the cursor is.
        if (!tile->isVisible())
            continue;
        tiles.append(tile);
        rects.append(QRect(tile->mapToGlobal(QPoint(0, 0)), tile->size()));
    }
    const int hit = tile_hit_by(rects, cursor);
    if (hit >= 0) {
        if (tiles[hit] == hovered_thumbnail_)
            return;
        hovered_thumbnail_ = tiles[hit];
        update_local_breadcrumb();
        if (window.dam().file_bar())
            window.dam().file_bar()->set_hovered_thumbnail(tiles[hit]);
        return;
    }
    // Clears only a hover that belongs to this row; a hovered cloud tile is left alone.
    if (hovered_thumbnail_ && local_row_tiles().contains(hovered_thumbnail_.data()))
        clear_thumbnail_breadcrumb_hover(hovered_thumbnail_);
}

void window_project_folder::clear_thumbnail_breadcrumb_hover(widget_thumbnail* tile)
{
    // A late leave from a tile that is no longer the hovered one must not wipe the hover of its
    // successor.
    if (tile != hovered_thumbnail_.data())
        return;
    hovered_thumbnail_ = nullptr;
    update_local_breadcrumb();
    if (window.dam().file_bar())
        window.dam().file_bar()->set_hovered_thumbnail(nullptr);
}

void window_project_folder::set_hovered_thumbnail(widget_thumbnail* tile)
{
    if (tile == hovered_thumbnail_.data())
        return;
    // Stored before the breadcrumb is rebuilt, since that reads it. Null clears the hover.
    hovered_thumbnail_ = tile;
    update_local_breadcrumb();
    if (window.dam().file_bar())
        window.dam().file_bar()->set_hovered_thumbnail(tile);
}

widget_thumbnail* window_project_folder::hovered_thumbnail() const
{
    return hovered_thumbnail_.data();
}
