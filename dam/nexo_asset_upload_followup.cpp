/*
 * Follows up uploads as the store reports on the open folder. The listing events on_browse,
 * on_loading_more and on_cloud_error take down ghosts, which are tiles kept after an upload until
 * the listing catches up, wake waiting uploads and feed the confirm check. That check starts when
 * the helper reports a failure: start_confirm notes the asset ids already known and asks for a
 * re-read, and later events look for a new or changed asset until finish_confirm closes the job.
 * Read counters tell the check's own re-read from earlier and later ones.
 */
#include "nexo_asset_upload.h"

#include "nexo_file_bar.h"
#include "widget_thumbnail.h"

#include <QFileInfo>
#include <QTimer>

// ---- listing events ----

void nexo_asset_upload::on_browse(const QString& connection_id, const QList<vel::nexo::folder>&,
                                  const QList<vel::nexo::asset>& assets, bool append, bool listing_complete)
{
    if (destroying)
        return;
    // The flag is up during both reread_open_folder calls, so a listing published from inside them
    // leaves the ghosts alone.
    if (!confirm.rereading)
        retire_ghosts(connection_id, assets, listing_complete);
    if (!select_asset.isEmpty())
        select_uploaded();
    // A replaced asset's new thumbnail is fetched once, the first time the listing shows it.
    for (const vel::nexo::asset& a : assets)
        if (replaced_keys.remove(connection_id + QLatin1Char('/') + a.id) && bar)
            bar->reload_thumbnail(connection_id, a.id);
    schedule_waiting();
    // Last, because it can finish the job, and complete_current may then start the next one and
    // open a message box.
    confirm_listing(connection_id, assets, append, listing_complete);
}

void nexo_asset_upload::on_loading_more(bool loading)
{
    if (destroying)
        return;
    schedule_waiting();
    if (loading)
        return;
    // Loops over a copy because retire_ghost removes entries from ghosts. A stale ghost was absent
    // from a partial listing; once loading stops there is no page left to wait for.
    for (const ghost_entry& g : QList<ghost_entry>(ghosts))
        if (g.stale)
            retire_ghost(g.tile);
    confirm_loaded();
}

void nexo_asset_upload::on_cloud_error(nexo_store::cloud_error)
{
    if (destroying)
        return;
    for (const ghost_entry& g : QList<ghost_entry>(ghosts))
        retire_ghost(g.tile);
    schedule_waiting();
    confirm_error();
}

// ---- ghosts ----

void nexo_asset_upload::keep_ghost(widget_thumbnail* tile, const QString& connection_id, const QString& folder_id,
                                   const QString& asset_id)
{
    if (!tile)
        return;
    tile->set_transfer_cancellable(false);
    tile->set_transfer_fraction(-1.0);
    ghosts.append(ghost_entry{tile, connection_id, folder_id, asset_id, false});
    // The tile may be destroyed before the timer fires, so the timer holds a guarded pointer. On
    // timeout the pending selection goes too, or a much later listing would open the asset
    // unexpectedly.
    const QPointer<widget_thumbnail> guarded = tile;
    QTimer::singleShot(ghost_timeout_ms, Qt::CoarseTimer, this, [this, guarded, asset_id] {
        if (!guarded)
            return;
        retire_ghost(guarded);
        if (select_asset == asset_id)
            select_asset.clear();
    });
}

void nexo_asset_upload::retire_ghost(widget_thumbnail* tile)
{
    // Walks backwards so that removeAt does not shift entries still to be visited. Entries whose
    // tile has already been destroyed are swept out in the same pass.
    for (qsizetype i = ghosts.size() - 1; i >= 0; --i)
        if (!ghosts[i].tile || (tile && ghosts[i].tile == tile))
            ghosts.removeAt(i);
    discard_tile(tile);
}

void nexo_asset_upload::retire_ghosts(const QString& connection_id, const QList<vel::nexo::asset>& assets,
                                      bool listing_complete)
{
    for (const ghost_entry& g : QList<ghost_entry>(ghosts)) {
        if (!g.tile)
            continue;
        // A ghost belongs to the folder it was uploaded to and goes as soon as another folder or
        // connection is open.
        if (!store || g.folder_id != store->open_folder_id() || g.connection_id != store->open_connection_id()) {
            retire_ghost(g.tile);
            continue;
        }
        if (connection_id != g.connection_id)
            continue;
        const bool listed = !g.asset_id.isEmpty()
                            && std::any_of(assets.begin(), assets.end(),
                                           [&](const vel::nexo::asset& a) { return a.id == g.asset_id; });
        // A complete listing ends the ghost even if the asset is not in it; a partial one does so
        // only when it names the asset.
        if (listing_complete || listed) {
            retire_ghost(g.tile);
            continue;
        }
        // g is a copy, so the mark has to be set on the entry in ghosts itself.
        for (ghost_entry& kept : ghosts)
            if (kept.tile == g.tile)
                kept.stale = true;
    }
}

// Opens the uploaded asset once its ghost is gone and a listed tile exists. Until then
// select_asset stays set and the next listing tries again; if the user has moved to another
// folder, the selection is forgotten.
void nexo_asset_upload::select_uploaded()
{
    if (store && bar && store->open_folder_id() == select_folder && store->open_connection_id() == select_connection) {
        for (const ghost_entry& g : ghosts)
            if (g.tile && g.asset_id == select_asset)
                return;
        widget_thumbnail* tile = bar->find_thumb(select_connection, select_asset);
        if (!tile || tile->kind == widget_thumbnail::upload)
            return;
        select_asset.clear();
        bar->open_thumbnail(tile);
        return;
    }
    select_asset.clear();
}

// ---- did a failed upload arrive after all? ----

void nexo_asset_upload::start_confirm(const QString& code, const QString& technical)
{
    confirm = confirm_state();
    // Taken before the re-read, so an asset that was already listed can never pass for the one
    // just uploaded.
    if (store)
        for (const vel::nexo::asset& a : store->open_folder_assets())
            if (!a.id.isEmpty())
                confirm.known_ids.insert(a.id);
    const QFileInfo file(current.path);
    confirm.name = current.target.name.isEmpty() ? file.fileName() : current.target.name;
    confirm.file_size = file.isFile() ? file.size() : -1;
    confirm.code = code;
    confirm.technical = technical;
    confirm.text = outcome_text(code, current.target.replaces());
    // confirm_folder_is_current must come first: it also checks store, which begin_confirm_reread
    // uses unchecked.
    if (!confirm.name.isEmpty() && confirm_folder_is_current() && begin_confirm_reread())
        return;
    fail_current(code, technical, confirm.text);
}

bool nexo_asset_upload::begin_confirm_reread()
{
    const int before = store->n_open_folder_reads();
    // The store may publish from inside the call: that is the listing from before the re-read, not the
    // one the check waits for.
    confirm.rereading = true;
    const bool started = store->reread_open_folder();
    confirm.rereading = false;
    if (!started)
        return false;
    const int after = store->n_open_folder_reads();
    // With a count of 7 before the call, 8 afterwards means the read has begun and 8 is the
    // check's own. Still 7 means it was put off, and the first different count will be its own.
    confirm.read_deferred = after == before;
    confirm.read_count = after;
    phase = confirming;
    show_busy(-1);
    return true;
}

bool nexo_asset_upload::confirm_folder_is_current() const
{
    return store && !current.connection_id.isEmpty() && current.connection_id == store->open_connection_id()
           && current.folder_id == store->open_folder_id();
}

// Not a pure query: for a deferred read it adopts the first changed count as the check's own.
// Callers test confirm_folder_is_current first, which guarantees a store.
nexo_asset_upload::read_match nexo_asset_upload::match_read_count()
{
    const int n = store->n_open_folder_reads();
    if (confirm.read_deferred) {
        if (n == confirm.read_count)
            return read_match::older;
        confirm.read_deferred = false;
        confirm.read_count = n;
        return read_match::own;
    }
    return n == confirm.read_count ? read_match::own : read_match::newer;
}

bool nexo_asset_upload::confirm_waits() const
{
    return phase == confirming && !destroying && !confirm.rereading;
}

void nexo_asset_upload::confirm_listing(const QString& connection_id, const QList<vel::nexo::asset>& assets,
                                        bool append, bool listing_complete)
{
    if (!confirm_waits() || connection_id != current.connection_id)
        return;
    const bool whole = listing_complete && !append;
    if (!confirm_folder_is_current()) {
        if (whole)
            restart_confirm_reread();
        return;
    }
    const read_match match = match_read_count();
    if (match != read_match::own) {
        if (match == read_match::newer && whole)
            restart_confirm_reread();
        return;
    }
    // An empty, incomplete listing proves nothing, and listing_seen stays false so that
    // confirm_loaded does not decide on it.
    if (assets.isEmpty() && !listing_complete)
        return;
    confirm.listing_seen = true;
    for (const vel::nexo::asset& a : assets)
        remember_confirm_asset(a);
    // A size match settles the check even on a partial page. A match by name alone waits for the
    // end of the listing, since a second candidate could still follow.
    if (confirm.found)
        finish_confirm(true);
    else if (whole)
        finish_confirm(lone_candidate_arrived());
}

void nexo_asset_upload::confirm_loaded()
{
    if (!confirm_waits() || !confirm.listing_seen || !confirm_folder_is_current())
        return;
    if (match_read_count() != read_match::own)
        return;
    finish_confirm(confirm.found || lone_candidate_arrived());
}

void nexo_asset_upload::confirm_error()
{
    if (!confirm_waits())
        return;
    if (!confirm_folder_is_current()) {
        restart_confirm_reread();
        return;
    }
    const read_match match = match_read_count();
    if (match == read_match::older)
        return;
    if (match == read_match::newer)
        restart_confirm_reread();
    else
        finish_confirm(false);
}

void nexo_asset_upload::remember_confirm_asset(const vel::nexo::asset& a)
{
    if (current.target.replaces()) {
        const vel::nexo::asset& old = current.target.asset;
        if (a.id != old.id)
            return;
        // A replacement keeps its asset id, so matching size is not enough. If file and asset both
        // have 2048 bytes, the version, modification time or a non-empty hash must also differ
        // from before.
        const bool unchanged = a.modified == old.modified && a.version == old.version
                               && (a.download_hash.isEmpty() || a.download_hash == old.download_hash);
        if (confirm.file_size > 0 && confirm.file_size == a.file_size && !unchanged) {
            confirm.found = true;
            confirm.found_id = a.id;
        }
        return;
    }
    if (a.name != confirm.name || a.id.isEmpty() || confirm.known_ids.contains(a.id))
        return;
    confirm.candidate_ids.insert(a.id);
    if (a.file_size > 0)
        confirm.sized_candidate_ids.insert(a.id);
    if (confirm.file_size > 0 && confirm.file_size == a.file_size) {
        confirm.found = true;
        confirm.found_id = a.id;
    }
}

// Reached only without a size match, so a candidate with a known size has the wrong one. For a
// 500-byte file, one new asset of unknown size is accepted, one of 700 bytes is refused, and two
// candidates are refused as ambiguous.
bool nexo_asset_upload::lone_candidate_arrived() const
{
    if (confirm.candidate_ids.size() != 1)
        return false;
    // A lone newcomer whose size is known and differs is someone else's file.
    return confirm.file_size <= 0 || !confirm.sized_candidate_ids.contains(*confirm.candidate_ids.begin());
}

void nexo_asset_upload::restart_confirm_reread()
{
    if (phase != confirming || destroying)
        return;
    // Two restarts at most, so the check ends even if other reads keep overtaking it. known_ids is
    // kept, because it must still describe the folder as it was before the check.
    if (confirm.restarts < 2) {
        ++confirm.restarts;
        confirm.listing_seen = false;
        confirm.candidate_ids.clear();
        confirm.sized_candidate_ids.clear();
        confirm.found_id.clear();
        confirm.found = false;
        if (confirm_folder_is_current() && begin_confirm_reread())
            return;
    }
    finish_confirm(false);
}

void nexo_asset_upload::finish_confirm(bool arrived)
{
    if (phase != confirming || destroying)
        return;
    if (!arrived) {
        const confirm_state failure = confirm;
        fail_current(failure.code, failure.technical, failure.text);
        return;
    }
    completion outcome;
    outcome.kind = completion::succeeded;
    outcome.asset_name = confirm.name;
    outcome.asset_id = confirm.found_id;
    // found_id is set only by a size match; an upload accepted as the lone candidate gets its id
    // here.
    if (outcome.asset_id.isEmpty() && confirm.candidate_ids.size() == 1)
        outcome.asset_id = *confirm.candidate_ids.begin();
    complete_current(outcome);
}
