/*
 * Keeps the row of thumbnails in step with the store's listing. show_assets is the way in: it
 * appends a page, replaces the row or reconciles it, and the helpers below create, update, reorder
 * and discard tiles. finish_layout must follow each such change, because it puts the hint, the
 * "Loading more…" label and the trailing stretch back in their order. Upload placeholders live in
 * the same layout but are not cloud tiles, so listing changes carry them along and drop positions
 * don't count them. The rest covers paging, tiles waiting for a changed asset, hit testing and
 * placeholder moves.
 */
#include "nexo_file_bar.h"

#include "nexo_asset_fetch.h"
#include "nexo_asset_upload.h"
#include "nexo_asset_identity.h"
#include "nexo_asset_tiles.h"
#include "vel/ui/palette.h"
#include "vel/ui/scrollarea_with_events.h"
#include "widget_thumbnail.h"

#include "prompts/GeneratedImageNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>

namespace {

widget_thumbnail* tile_of(QLayoutItem* item)
{
    // A spacer item has no widget, so the stretch yields null like any foreign widget does.
    return item ? qobject_cast<widget_thumbnail*>(item->widget()) : nullptr;
}

bool is_placeholder(QWidget* w)
{
    auto* tile = qobject_cast<widget_thumbnail*>(w);
    return tile && tile->kind == widget_thumbnail::upload;
}

} // namespace

// ---- tile lists ----

QList<widget_thumbnail*> nexo_file_bar::thumbnails() const
{
    QList<widget_thumbnail*> tiles;
    if (!thumbnail_row)
        return tiles;
    for (int i = 0; i < thumbnail_row->count(); ++i)
        if (auto* tile = tile_of(thumbnail_row->itemAt(i)); tile && tile->kind == widget_thumbnail::cloud)
            tiles.append(tile);
    return tiles;
}

bool nexo_file_bar::bar_has_thumbs() const
{
    if (!thumbnails().isEmpty())
        return true;
    // A visible upload placeholder counts as content too, so an upload into an empty folder takes
    // the hint away; a hidden one doesn't.
    for (int i = 0; thumbnail_row && i < thumbnail_row->count(); ++i)
        if (QWidget* w = thumbnail_row->itemAt(i)->widget(); is_placeholder(w) && !w->isHidden())
            return true;
    return false;
}

bool nexo_file_bar::is_thumbnail_host(QWidget* w) const
{
    return w && w == thumbnail_host;
}

QBoxLayout* nexo_file_bar::thumbnail_layout() const
{
    return thumbnail_row;
}

widget_thumbnail* nexo_file_bar::find_thumb(const QString& connection_id, const QString& asset_id) const
{
    for (widget_thumbnail* tile : thumbnails())
        if (tile->origin.connection_id == connection_id && tile->origin.asset_id == asset_id)
            return tile;
    return nullptr;
}

QList<widget_thumbnail*> nexo_file_bar::collect_thumbs(const QString& connection_id, bool& foreign) const
{
    const QList<widget_thumbnail*> tiles = thumbnails();
    foreign = false;
    // An empty connection id leaves foreign false; show_assets tests that case separately.
    if (!connection_id.isEmpty())
        for (const widget_thumbnail* tile : tiles)
            foreign = foreign || tile->origin.connection_id != connection_id;
    return tiles;
}

// ---- showing a listing ----

void nexo_file_bar::show_assets(const QString& connection_id, const QList<vel::nexo::asset>& assets, bool append,
                                bool complete)
{
    if (!thumbnail_row)
        return;
    QWidget* host = scroller ? scroller->widget() : nullptr;
    // Painting stops while the row is rebuilt, to avoid flicker. A return added before updates are
    // switched on again would leave the host frozen.
    if (host)
        host->setUpdatesEnabled(false);
    const bool show_only = store && store->show_only_images();
    bool foreign = false;
    const QList<widget_thumbnail*> tiles = collect_thumbs(connection_id, foreign);
    if (append) {
        append_assets(connection_id, assets, show_only, tiles);
    } else {
        workspace_crumb.clear();
        // Reconciling matches tiles by asset id alone, which only works within one connection. A
        // tile from another connection therefore forces a full replacement.
        if (connection_id.isEmpty() || foreign || tiles.isEmpty())
            replace_bar(connection_id, assets, show_only);
        else
            reconcile_assets(connection_id, assets, show_only, tiles, complete);
    }
    // Comes after the tiles are placed, as it measures and closes the finished row.
    finish_layout();
    pump_queue();
    // A hovered tile that left the row (deleted later) no longer names the crumb.
    if (hovered_thumb && thumbnail_row->indexOf(hovered_thumb.data()) < 0)
        hovered_thumb.clear();
    update_breadcrumb();
    // The bar is tied to the open folder only if something is in it. An appended page belongs to
    // the folder already noted.
    if (!append && store)
        store->set_shown_bar_folder(bar_has_thumbs() ? store->open_folder_id() : QString());
    if (host)
        host->setUpdatesEnabled(true);
}

bool nexo_file_bar::gets_tile(const vel::nexo::asset& a, bool show_only) const
{
    // An asset without an id can't be matched later, so it gets no tile.
    return !a.id.isEmpty() && (!show_only || vel::isImageAsset(a.name, a.mime_type));
}

// Creates and queues a tile but leaves it out of the row; the caller collects the new tiles and
// places them together. Null means no tile could be made, and callers skip it.
widget_thumbnail* nexo_file_bar::make_thumb(const QString& connection_id, const vel::nexo::asset& a)
{
    widget_thumbnail* tile = nexo_asset::make_cloud_thumbnail(thumbnail_host, connection_id, a);
    if (!tile)
        return nullptr;
    tile->set_chosen_rendition(chosen_rendition_of(connection_id, a.id));
    if (asset_fetch)
        asset_fetch->observe_refresh_thumb_created(tile);
    forward_thumbnail(tile);
    thumb_queue.append(tile);
    return tile;
}

void nexo_file_bar::apply_asset(widget_thumbnail* tile, const QString& connection_id, const vel::nexo::asset& a)
{
    // Compared before origin is overwritten below, or there would be no difference left to see.
    const bool changed = tile->origin.thumbnail_url != a.thumbnail_url || tile->origin.modified != a.modified
                         || tile->origin.version != a.version;
    tile->origin = nexo_asset::origin_from(connection_id, a);
    tile->setToolTip(a.name.isEmpty() ? a.id : a.name);
    if (asset_fetch)
        asset_fetch->observe_refresh_thumb_updated(tile);
    // Reloads the picture only if its address, modified value or version differs, so an unchanged
    // tile keeps what it shows.
    if (changed && !a.thumbnail_url.isEmpty())
        queue_reload(tile);
}

QHash<QString, widget_thumbnail*> nexo_file_bar::index_thumbs(const QList<widget_thumbnail*>& tiles)
{
    QHash<QString, widget_thumbnail*> index;
    for (widget_thumbnail* tile : tiles)
        if (!tile->origin.asset_id.isEmpty() && !index.contains(tile->origin.asset_id))
            index.insert(tile->origin.asset_id, tile);
    return index;
}

void nexo_file_bar::replace_bar(const QString& connection_id, const QList<vel::nexo::asset>& assets, bool show_only)
{
    // The selection is remembered as ids, because the selected tile itself is among those
    // discarded below.
    QString selected_connection;
    QString selected_asset;
    widget_thumbnail* selected = widget_thumbnail::widget_thumbnail_selected;
    if (selected && selected->kind == widget_thumbnail::cloud) {
        selected_connection = selected->origin.connection_id;
        selected_asset = selected->origin.asset_id;
    }
    // Runs before the loop, in which make_thumb queues the new tiles.
    cancel_thumbnail_requests();
    // Taken before place_thumbs, after which thumbnails() would return the new tiles.
    const QList<widget_thumbnail*> old = thumbnails();
    QList<widget_thumbnail*> fresh;
    QSet<QString> seen;
    widget_thumbnail* reselect = nullptr;
    for (const vel::nexo::asset& a : assets) {
        // One tile per asset id, as in every other path.
        if (!gets_tile(a, show_only) || seen.contains(a.id))
            continue;
        seen.insert(a.id);
        widget_thumbnail* tile = make_thumb(connection_id, a);
        if (!tile)
            continue;
        fresh.append(tile);
        if (!selected_asset.isEmpty() && connection_id == selected_connection && a.id == selected_asset)
            reselect = tile;
    }
    place_thumbs(fresh);
    // The old tiles have already left the layout at this point, so discarding them doesn't disturb
    // the new row.
    for (widget_thumbnail* tile : old)
        nexo_asset::discard_thumbnail(tile);
    if (selected_asset.isEmpty())
        return;
    if (reselect) {
        // The same asset is listed again, so the selection moves to its new tile.
        emit selection_changed(reselect);
        return;
    }
    // Read again after the discards. Nothing is deselected if the selection is gone or now lies on
    // a tile that isn't a cloud one.
    widget_thumbnail* still = widget_thumbnail::widget_thumbnail_selected;
    if (still && still->kind == widget_thumbnail::cloud)
        emit selection_changed(nullptr);
}

void nexo_file_bar::append_assets(const QString& connection_id, const QList<vel::nexo::asset>& assets,
                                  bool show_only, const QList<widget_thumbnail*>& tiles)
{
    QHash<QString, widget_thumbnail*> index = index_thumbs(tiles);
    QList<widget_thumbnail*> fresh;
    for (const vel::nexo::asset& a : assets) {
        if (!gets_tile(a, show_only))
            continue;
        if (widget_thumbnail* tile = index.value(a.id)) {
            // An asset that already has a tile is updated where it stands, so overlapping pages
            // produce no duplicates.
            apply_asset(tile, connection_id, a);
            continue;
        }
        if (widget_thumbnail* tile = make_thumb(connection_id, a)) {
            fresh.append(tile);
            // Indexed at once, so a repeat of the id later in the same page finds this tile.
            index.insert(a.id, tile);
        }
    }
    insert_after_cloud_thumbs(fresh);
}

// Brings the row into the listing's order and reuses tiles by asset id. With tiles A, B, C and a
// listing of C, A, D the result is C, A, D if the listing is complete, with B discarded. If more
// pages may come, B is kept at the end: C, A, D, B.
void nexo_file_bar::reconcile_assets(const QString& connection_id, const QList<vel::nexo::asset>& assets,
                                     bool show_only, const QList<widget_thumbnail*>& tiles, bool complete)
{
    QHash<QString, widget_thumbnail*> index = index_thumbs(tiles);
    QSet<QString> seen;
    QList<widget_thumbnail*> fresh;
    for (const vel::nexo::asset& a : assets) {
        if (!gets_tile(a, show_only) || seen.contains(a.id))
            continue;
        seen.insert(a.id);
        // take() removes the entry, so what remains in the index afterwards are the tiles the
        // listing didn't name.
        if (widget_thumbnail* tile = index.take(a.id)) {
            apply_asset(tile, connection_id, a);
            fresh.append(tile);
        } else if (widget_thumbnail* made = make_thumb(connection_id, a)) {
            fresh.append(made);
        }
    }
    // Unlisted tiles: gone for good when the listing is complete, else they may come later.
    int discarded = 0;
    for (widget_thumbnail* tile : tiles) {
        if (fresh.contains(tile))
            continue;
        // Even in an incomplete listing a tile goes if the index doesn't lead to it: it has no id
        // or repeats that of another tile.
        if (complete || index.value(tile->origin.asset_id) != tile) {
            // The selection is cleared while the tile still exists, before it is detached and
            // discarded.
            if (tile == widget_thumbnail::widget_thumbnail_selected.data())
                emit selection_changed(nullptr);
            if (asset_fetch)
                asset_fetch->detach_thumb(tile);
            nexo_asset::discard_thumbnail(tile);
            ++discarded;
        } else {
            fresh.append(tile);
        }
    }
    // If the same tiles stand in the same order, the layout is left untouched.
    if (discarded > 0 || fresh != tiles)
        place_thumbs(fresh);
}

// ---- the row ----

void nexo_file_bar::place_thumbs(const QList<widget_thumbnail*>& list)
{
    if (!thumbnail_row)
        return;
    // Remembers where an upload placeholder stood relative to the tiles, since layout indexes lose
    // their meaning once the row is rebuilt.
    struct slot_place {
        QWidget* slot;
        // The number of other tiles before the placeholder, not its layout index.
        int position;
        bool at_end;
    };
    QList<slot_place> placeholders;
    int tiles_before = 0;
    for (int i = 0; i < thumbnail_row->count(); ++i) {
        QWidget* w = thumbnail_row->itemAt(i)->widget();
        if (is_placeholder(w))
            placeholders.append({w, tiles_before, false});
        else if (qobject_cast<widget_thumbnail*>(w))
            ++tiles_before;
    }
    // Needs the final tile count, hence a second pass. With three tiles, a placeholder after the
    // third is at the end and stays last when the list grows to five; one after the first tile
    // stays after the first.
    for (slot_place& s : placeholders)
        s.at_end = s.position == tiles_before;
    // Deletes only the layout items; the widgets survive. Hint, loading label and stretch drop out
    // as well and come back through finish_layout.
    while (thumbnail_row->count() > 0)
        delete thumbnail_row->takeAt(thumbnail_row->count() - 1);
    const int n = int(list.size());
    QList<bool> added(placeholders.size(), false);
    // Runs one step past the last tile so that placeholders meant for the end are added too.
    for (int i = 0; i <= n; ++i) {
        for (int k = 0; k < placeholders.size(); ++k) {
            // Limited to the new length: a placeholder after the fourth of six tiles lands after
            // the second if only two are left.
            const int target = placeholders[k].at_end ? n : std::min(placeholders[k].position, n);
            if (!added[k] && target == i) {
                thumbnail_row->addWidget(placeholders[k].slot);
                added[k] = true;
            }
        }
        if (i < n)
            thumbnail_row->addWidget(list.at(i));
    }
    for (int k = 0; k < placeholders.size(); ++k)
        if (!added[k])
            thumbnail_row->addWidget(placeholders[k].slot);
    for (widget_thumbnail* tile : list)
        tile->show();
}

void nexo_file_bar::insert_after_cloud_thumbs(const QList<widget_thumbnail*>& list)
{
    // Ends up just behind the last cloud tile, or at 0 if there is none. Placeholders waiting
    // after that tile therefore move behind the new page.
    int at = 0;
    for (int i = 0; i < thumbnail_row->count(); ++i)
        if (auto* tile = tile_of(thumbnail_row->itemAt(i)); tile && tile->kind == widget_thumbnail::cloud)
            at = i + 1;
    for (widget_thumbnail* tile : list) {
        thumbnail_row->insertWidget(at++, tile);
        tile->show();
    }
}

void nexo_file_bar::finish_layout()
{
    if (!thumbnail_row)
        return;
    // Goes backwards because takeAt shifts the items behind the one removed.
    for (int i = thumbnail_row->count() - 1; i >= 0; --i)
        if (thumbnail_row->itemAt(i)->spacerItem())
            delete thumbnail_row->takeAt(i);
    // Hint and loading label go in while there is no stretch, so the stretch added next ends up
    // behind them and keeps the row packed to the left.
    apply_hint();
    apply_load_more();
    thumbnail_row->addStretch(1);
    if (scroller && scroller->widget()) {
        scroller->widget()->adjustSize();
        scroller->update();
    }
    // Deferred to the next turn of the event loop, when the new geometry can be in effect.
    QTimer::singleShot(0, this, &nexo_file_bar::pump_soon);
}

void nexo_file_bar::forward_thumbnail(widget_thumbnail* tile)
{
    // Null is expected: add_upload_slot passes the result of a cast that may fail.
    if (!tile)
        return;
    // Signals are passed straight on to the bar's own. The unique connection type means forwarding
    // a tile twice doesn't deliver them twice.
    connect(tile, &widget_thumbnail::open_requested, this, &nexo_file_bar::thumbnail_open_requested,
            Qt::UniqueConnection);
    connect(tile, &widget_thumbnail::download_requested, this, &nexo_file_bar::thumbnail_download_requested,
            Qt::UniqueConnection);
    connect(tile, &widget_thumbnail::hover_entered, this, &nexo_file_bar::thumbnail_hover_entered,
            Qt::UniqueConnection);
    connect(tile, &widget_thumbnail::hover_left, this, &nexo_file_bar::thumbnail_hover_left, Qt::UniqueConnection);
}

// ---- paging ----

void nexo_file_bar::insert_before_stretch(QWidget* w)
{
    // After the tiles, before the trailing stretch.
    const int last = thumbnail_row->count() - 1;
    // An item without a widget in last place is the stretch. In a row of four items with the
    // stretch at index 3, the widget goes in at 3 and pushes the stretch to 4; without a stretch
    // it goes to the end.
    const bool stretch_last = last >= 0 && !thumbnail_row->itemAt(last)->widget();
    thumbnail_row->insertWidget(stretch_last ? last : thumbnail_row->count(), w);
}

void nexo_file_bar::ensure_more_label()
{
    if (more_label)
        return;
    more_label = new QLabel(tr("Loading more…"), this);
    more_label->setTextFormat(Qt::PlainText);
    more_label->setFixedSize(85, 76);
    more_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    more_label->setAlignment(Qt::AlignCenter);
    more_label->setWordWrap(false);
    more_label->setContentsMargins(0, 0, 0, 0);
    more_label->setStyleSheet(QStringLiteral("color:%1;").arg(ui_color::css(ui_color::text)));
    more_label->setToolTip(tr("Loading more assets…"));
}

void nexo_file_bar::apply_load_more()
{
    if (!thumbnail_row || !store)
        return;
    // With no tiles in the bar the hint already reports the loading, so this label would only
    // repeat it.
    const bool show = store->status().listing_state == nexo_store::screen::listing::loading_more && bar_has_thumbs();
    ensure_more_label();
    // Taken out each time, even if it is shown again, so that it moves behind the tiles just
    // added. Removing a label that isn't in the row has no effect.
    thumbnail_row->removeWidget(more_label);
    if (show)
        insert_before_stretch(more_label);
    more_label->setVisible(show);
}

void nexo_file_bar::maybe_load_more()
{
    // A bar collapsed to less than 13 pixels doesn't fetch pages that can't be seen.
    if (store && scroller && scroller->height() >= 13 && store->status().more_pages)
        store->load_next_page();
}

// ---- changes of listed assets ----

void nexo_file_bar::on_listed_asset_changed(const QString& connection_id, const QString& asset_id, bool read_again)
{
    // If the listing won't be read again, the store's present list is shown right away, but only
    // for the open connection.
    if (!read_again && store && connection_id == store->open_connection_id())
        show_assets(connection_id, listed_assets(), false, listing_complete());
    // Moves the matching tiles onto the list of finished changes, each one once; their transfer
    // state ends only in finish_listed_changes.
    for (const QPointer<widget_thumbnail>& tile : changing_thumbs)
        if (tile && tile->origin.connection_id == connection_id && tile->origin.asset_id == asset_id
            && !changed_thumbs.contains(tile))
            changed_thumbs.append(tile);
    // May do nothing yet. If the listing isn't final, on_status_changed tries again later.
    finish_listed_changes();
}

void nexo_file_bar::finish_listed_changes()
{
    if (changed_thumbs.isEmpty() || !listing_final())
        return;
    // The list is emptied before the tiles are touched, so a call that comes back in here doesn't
    // handle them twice.
    const QList<QPointer<widget_thumbnail>> done = std::exchange(changed_thumbs, {});
    for (const QPointer<widget_thumbnail>& tile : done) {
        // The guarded pointer becomes null if the tile was deleted in the meantime.
        if (!tile)
            continue;
        changing_thumbs.removeAll(tile);
        tile->set_transfer_active(false);
    }
    // Clears out the entries whose tiles no longer exist.
    changing_thumbs.removeAll(QPointer<widget_thumbnail>());
}

// ---- hover, reveal and open ----

widget_thumbnail* nexo_file_bar::thumb_under_cursor(const QPoint& global) const
{
    QList<QPair<widget_thumbnail*, QRect>> shown;
    // Hidden tiles are left out, since their geometry would distort the borders between
    // neighbours.
    for (widget_thumbnail* tile : thumbnails())
        if (tile->isVisible())
            shown.append({tile, QRect(tile->mapToGlobal(QPoint(0, 0)), tile->size())});
    for (int i = 0; i < shown.size(); ++i) {
        const QRect r = shown[i].second;
        // The gap between two tiles is split in the middle, so hover doesn't flicker there. If one
        // ends at x = 99 and the next starts at 110, the border is (99 + 110 + 1) / 2 = 105: the
        // first reaches to 104, the second starts at 105. The outer ends of the row are not
        // widened.
        const int left = i == 0 ? r.left() : (shown[i - 1].second.right() + r.left() + 1) / 2;
        const int right = i == shown.size() - 1 ? r.right() : (r.right() + shown[i + 1].second.left() + 1) / 2 - 1;
        if (global.x() >= left && global.x() <= right && global.y() >= r.top() && global.y() <= r.bottom())
            return shown[i].first;
    }
    return nullptr;
}

void nexo_file_bar::reveal(widget_thumbnail* tile)
{
    // Margins far larger than the viewport make Qt centre the tile instead of just bringing its
    // edge into view.
    if (scroller && tile)
        scroller->ensureWidgetVisible(tile, 10000, 10000);
}

void nexo_file_bar::open_thumbnail(widget_thumbnail* tile)
{
    if (!tile)
        return;
    reveal(tile);
    emit thumbnail_open_requested(tile, false);
}

void nexo_file_bar::upload_file(const widget_thumbnail* tile)
{
    if (uploader)
        uploader->upload_file(tile);
}

// ---- upload placeholders ----

int nexo_file_bar::layout_index_for_drop(int index) const
{
    // Translates a position among real tiles into a layout index. For tile, placeholder, tile,
    // stretch, position 1 gives layout index 2, as the placeholder is not counted.
    int seen = 0;
    for (int i = 0; i < thumbnail_row->count(); ++i) {
        QWidget* w = thumbnail_row->itemAt(i)->widget();
        if (qobject_cast<widget_thumbnail*>(w) && !is_placeholder(w)) {
            if (seen == index)
                return i;
            ++seen;
        }
    }
    // A position past the last tile leads to the stretch, so the slot goes in just before it, or
    // to the very end if there is none.
    for (int i = 0; i < thumbnail_row->count(); ++i)
        if (!thumbnail_row->itemAt(i)->widget())
            return i;
    return thumbnail_row->count();
}

void nexo_file_bar::add_upload_slot(QWidget* slot, int index)
{
    if (!slot || !thumbnail_row)
        return;
    forward_thumbnail(qobject_cast<widget_thumbnail*>(slot));
    // A slot that isn't in the row yet is simply inserted by the move.
    move_upload_slot(slot, index);
    slot->show();
    if (store && !store->open_state().last_folder_id.isEmpty())
        store->set_shown_bar_folder(store->open_state().last_folder_id);
    // Needed again after show(): the move ran while the slot could still be hidden, and a hidden
    // placeholder doesn't make the hint go away.
    apply_hint();
}

bool nexo_file_bar::move_upload_slot(QWidget* slot, int index)
{
    if (!slot || !thumbnail_row)
        return false;
    const int at = thumbnail_row->indexOf(slot);
    if (at >= 0) {
        int target = layout_index_for_drop(index);
        // The slot already stands right before its target. A slot at layout index 2 with target 3
        // would land at 2 again once it was taken out, so nothing moves.
        if (target == at + 1)
            return false;
        thumbnail_row->removeWidget(slot);
    }
    // The index is worked out again, because removing the slot moved everything behind it down by
    // one.
    thumbnail_row->insertWidget(layout_index_for_drop(index), slot);
    apply_hint();
    return true;
}

void nexo_file_bar::detach_upload_slot(QWidget* slot)
{
    if (!slot || !thumbnail_row)
        return;
    // Only takes the slot out of the layout; the widget itself is neither hidden nor deleted,
    // which is left to the caller.
    thumbnail_row->removeWidget(slot);
    apply_hint();
}

int nexo_file_bar::drop_index(const QPoint& bar_pos) const
{
    if (!thumbnail_host || !thumbnail_row)
        return 0;
    // The position arrives in bar coordinates, while tile geometry is relative to the host, which
    // also takes scrolling into account.
    const QPoint p = thumbnail_host->mapFrom(this, bar_pos);
    int count = 0;
    for (int i = 0; i < thumbnail_row->count(); ++i) {
        QWidget* w = thumbnail_row->itemAt(i)->widget();
        if (!qobject_cast<widget_thumbnail*>(w) || is_placeholder(w) || w->isHidden())
            continue;
        // The middle of a tile decides the side. For a tile from 100 to 184 the middle is 142: x =
        // 130 drops before it, x = 150 after it.
        if ((w->geometry().left() + w->geometry().right()) / 2 > p.x())
            break;
        ++count;
    }
    return count;
}
