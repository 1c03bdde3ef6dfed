// Folder listings: the open folder, first pages of 10, the re-listing at 100 a page, and stale answers.
#include "nexo_store.h"

#include "prompts/GeneratedImageNames.h"

#include <QTimer>

namespace {

// Reads folder listings page by page, keeps them in listings and publishes the open one to the
// view. read_folder asks for a short first page, on_first_page stores it, and
// fetch_next_folder_page and on_next_page then follow each other until a page has no cursor or a
// request fails. The sets reading_folders and paging_folders mark what is under way, and the
// loading signals derive from them. Each read takes a new serial, so late answers can be told
// apart and dropped. A reread asked for during a read is queued until that read ends.
constexpr int first_page_size = 10;
constexpr int next_page_size = 100;
const char* const first_page_property = "nexo_first_page";

// Ids with this prefix are kept away from the service: begin_folder_read, reread_open_folder and
// is_listing_fetch_needed refuse them.
bool is_name_path_id(const QString& id)
{
    return id.startsWith(QLatin1String("nexo-path:"));
}

bool announced_more(const vel::nexo::handle* page)
{
    return page && page->cursor.has_value();
}

} // namespace

const nexo_store_state::dam_state& nexo_store::open_state() const
{
    // Static, because the method returns a reference that must outlive the call when the
    // connection has no entry.
    static const nexo_store_state::dam_state empty;
    const auto it = dams_.constFind(open_connection_id_);
    return it == dams_.constEnd() ? empty : *it;
}

QString nexo_store::open_folder_id() const
{
    return open_state().last_folder_id;
}

// Returns 0 for nothing to report, 1 for loading with no assets to show, 2 for loading more behind
// assets already listed, and 3 for a folder that failed. The order matters: a folder being read
// again reports 1 even if it is still the failed one.
int nexo_store::open_folder_state() const
{
    const QString open = open_folder_id();
    if (open.isEmpty() || current_operation == operation::nexo_login ||
        current_operation == operation::session_restore || connector_state != nexo_state::ok)
        return 0;
    if (reading_folders.contains(open))
        return 1;
    if (open == failed_folder_id)
        return 3;
    const auto it = listings.constFind(open);
    if (it == listings.constEnd())
        return 0;
    // A first page can hold folders but no assets; with nothing to show yet, that counts as 1 and
    // not as 2.
    if (paging_folders.contains(open))
        return it->assets.isEmpty() ? 1 : 2;
    return it->assets.isEmpty() && !it->complete && !it->stalled ? 1 : 0;
}

// Signals only on a change, so it may be called after any step. Going from 1 to 2 emits
// loading_more_changed(true) and status_changed; going from 1 to 0 emits status_changed alone.
void nexo_store::announce_folder_state()
{
    const int state = open_folder_state();
    if (state == announced_folder_state)
        return;
    const int old = std::exchange(announced_folder_state, state);
    if ((old == 2) != (state == 2))
        emit loading_more_changed(state == 2);
    emit status_changed();
}

void nexo_store::set_open_folder_id(const QString& folder_id)
{
    // The check keeps operator[] from creating an entry for a connection that has none.
    if (dams_.contains(open_connection_id_))
        dams_[open_connection_id_].last_folder_id = folder_id;
    announce_folder_state();
}

// marks must be one of the sets that is_tree_loading looks at, since the signal comes from
// comparing its result before and after. With two folders being read, finishing the first emits
// nothing and finishing the second emits false.
void nexo_store::set_folder_mark(QSet<QString>& marks, const QString& folder_id, bool on)
{
    const bool before = is_tree_loading();
    if (on)
        marks.insert(folder_id);
    else
        marks.remove(folder_id);
    if (before != is_tree_loading())
        emit tree_loading_changed(is_tree_loading());
}

// Does not announce the folder state; begin_folder_read and save_first_folder_page do so once
// their other marks are set.
void nexo_store::set_folder_loading(const QString& folder_id, bool on)
{
    set_folder_mark(reading_folders, folder_id, on);
}

void nexo_store::set_folder_paging(const QString& folder_id, bool on)
{
    set_folder_mark(paging_folders, folder_id, on);
    announce_folder_state();
}

void nexo_store::mark_next_page_loading(const QString& folder_id, bool announce)
{
    set_folder_paging(folder_id, true);
    if (announce && folder_id == open_folder_id()) {
        emit load_progress(-1, -1);
        emit log_line(tr("Loading more assets…"));
    }
}

void nexo_store::clear_folder_loading()
{
    if (reading_folders.isEmpty() && publish_on_read.isEmpty() && paging_folders.isEmpty())
        return;
    reading_folders.clear();
    publish_on_read.clear();
    paging_folders.clear();
    emit tree_loading_changed(false);
    announce_folder_state();
}

// Keeps the open folder's newest page alive, because its cursor tells whether more can be fetched.
// The page it replaces is dropped, unless the same page is handed in again.
void nexo_store::keep_folder_last_page(vel::nexo::handle* page, const QString& folder_id)
{
    if (page != last_page)
        drop_folder_last_page();
    last_page = page;
    last_page_folder = folder_id;
}

void nexo_store::drop_folder_last_page()
{
    // A page that a pending request was started from is only forgotten here; release_page deletes
    // it when the answer arrives.
    if (last_page && !pages_in_use.contains(last_page.data()))
        last_page->deleteLater();
    last_page.clear();
    last_page_folder.clear();
}

// Ends a page's use by a request. If page A is still last_page, it survives this call and goes
// when keep_folder_last_page stores page B; if it was dropped meanwhile, it is deleted here.
void nexo_store::release_page(vel::nexo::handle* page)
{
    pages_in_use.remove(page);
    if (page && page != last_page)
        page->deleteLater();
}

void nexo_store::delete_unless_kept(vel::nexo::handle* page)
{
    if (page && page != last_page)
        page->deleteLater();
}

// An answer counts only if the generation, the open connection and the folder's serial are those
// of the request. If serial 3 was asked for and a new read has raised it to 4, the answer to 3 is
// stale.
bool nexo_store::is_current_answer(int answer_generation, const QString& connection_id,
                                   const QString& folder_id, int serial) const
{
    return answer_generation == generation && connection_id == open_connection_id_ &&
           serial == read_serials.value(folder_id, 0);
}

void nexo_store::select_folder(const QString& folder_id, const QStringList& id_path,
                               const QString& display_path)
{
    if (folder_id.isEmpty() || updating_tree)
        return;
    if (transfers_running()) {
        if (folder_id == open_folder_id() || switch_refusal_queued)
            return;
        // However often the selection moves meanwhile, the refusal is answered once.
        switch_refusal_queued = true;
        // Put off until control returns to the event loop, so the selection is not moved back from
        // inside the selection call. Transfers are checked again, since they may have ended by
        // then.
        QTimer::singleShot(0, this, [this] {
            reselect_open_folder();
            if (transfers_running())
                emit cloud_switch_refused();
            // Cleared last, so a select_folder call made while the selection is put back does not
            // queue another refusal as long as transfers run.
            switch_refusal_queued = false;
        });
        return;
    }
    // Paging counts as tree loading only for the open folder, so changing the open folder can flip
    // the result without any mark changing.
    const bool was_loading = is_tree_loading();
    // Selecting the folder that is already open keeps its asset query.
    if (folder_id != open_folder_id())
        drop_asset_query(false);
    set_open_folder_id(folder_id);
    schedule_browse_state_save();
    // The names come from the first source that yields any: the display path, the known path of
    // the folder, the id path with ids standing in for names, and last the root plus the folder
    // id.
    reveal_name_path = nexo_store_state::split_folder_path(display_path);
    if (reveal_name_path.isEmpty())
        reveal_name_path = folder_name_path_for(folder_id);
    if (reveal_name_path.isEmpty())
        for (const QString& id : id_path)
            reveal_name_path.append(id == root_folder_id ? tr("Root") : id);
    // Both the translated and the plain root name are accepted, so the root is not added twice.
    // The names A, B become Root, A, B.
    if (reveal_name_path.isEmpty())
        reveal_name_path = {tr("Root"), folder_id};
    else if (reveal_name_path.first() != tr("Root") && reveal_name_path.first() != QLatin1String("Root"))
        reveal_name_path.prepend(tr("Root"));
    reveal_id_path = ids_for_names(reveal_name_path, folder_id, id_path);
    const auto it = listings.constFind(folder_id);
    // A stalled listing is not fetched by itself again, so selecting its folder is what retries
    // it.
    if (it != listings.constEnd() && it->stalled)
        read_folder(folder_id, true);
    else
        show_open_folder();
    reveal_open_folder();
    if (was_loading != is_tree_loading())
        emit tree_loading_changed(is_tree_loading());
}

void nexo_store::show_open_folder()
{
    const QString open = open_folder_id();
    if (open.isEmpty())
        return;
    // The read may have started in the background with show off; this makes its first page appear
    // when it arrives.
    if (reading_folders.contains(open))
        publish_on_read[open] = true;
    const auto it = listings.constFind(open);
    if (it != listings.constEnd())
        publish_browse_result(open_connection_id_, it->folders, it->assets, false, it->complete);
    else
        publish_browse_result(open_connection_id_, {}, {}, false, true);
}

void nexo_store::publish_browse_result(const QString& connection_id, const QList<vel::nexo::folder>& folders,
                                       const QList<vel::nexo::asset>& assets, bool append,
                                       bool listing_complete)
{
    // While an asset query is active, folder results are held back from the view, but the folder's
    // state is still announced.
    if (has_asset_query()) {
        announce_folder_state();
        return;
    }
    emit browse_result(connection_id, folders, assets, append, listing_complete);
    announce_folder_state();
    finish_pending_recent_folder_if_shown();
}

// Decides whether a read may start and, if so, sets all its marks. serial and answer_generation
// are written only when it returns true; the caller must pass them on with the request so that the
// answer can be checked.
bool nexo_store::begin_folder_read(const QString& folder_id, bool show, int& serial, int& answer_generation)
{
    if (!nexo_client || folder_id.isEmpty() || is_name_path_id(folder_id) ||
        !has_connection(open_connection_id_))
        return false;
    const bool open = folder_id == open_folder_id();
    if (paging_folders.contains(folder_id)) {
        if (show && open)
            show_open_folder();
        return false;
    }
    if (reading_folders.contains(folder_id)) {
        // A second request joins the running read. Show requests add up: one made with show on is
        // not undone by a later one with show off.
        publish_on_read[folder_id] = publish_on_read.value(folder_id) || show;
        if (show && open && !listings.contains(folder_id))
            show_open_folder();
        return false;
    }
    // The kept page belongs to the listing about to be replaced, and its cursor must not continue
    // the new one.
    if (folder_id == last_page_folder)
        drop_folder_last_page();
    set_folder_paging(folder_id, false);
    // From here on, answers to earlier reads of this folder no longer match and are dropped.
    serial = ++read_serials[folder_id];
    answer_generation = generation;
    set_folder_loading(folder_id, true);
    publish_on_read[folder_id] = show;
    announce_folder_state();
    if (show && folder_id == shown_bar_folder)
        publish_browse_result(open_connection_id_, {}, {}, false, true);
    emit log_line(tr("browse_folder %1 …").arg(folder_id));
    return true;
}

void nexo_store::read_folder(const QString& folder_id, bool show)
{
    int serial = 0;
    int answer_generation = 0;
    if (!begin_folder_read(folder_id, show, serial, answer_generation))
        return;
    const QString connection = open_connection_id_;
    QPointer<vel::nexo::handle> h = nexo_client->browse_folder(connection, folder_id, first_page_size, 1, {});
    if (!h)
        return;
    // Tells fetch_next_folder_page that the page was a short one, so the listing must start over
    // at the larger page size.
    h->setProperty(first_page_property, true);
    // Runs before the watch's own failure handling, so the state is set when it logs.
    // A cancelled first page counts as failed as well: the tree must stop loading.
    auto rejected = [this, h, connection, folder_id, answer_generation, serial] {
        note_nexo_answer(h);
        reject_folder_read(connection, folder_id, answer_generation, serial, classify_answer(h));
    };
    connect(h, &vel::nexo::handle::failed, this, rejected);
    connect(h, &vel::nexo::handle::cancelled, this, rejected);
    watch(
        h, QStringLiteral("browse_folder"),
        [this, connection, folder_id, answer_generation, serial](vel::nexo::handle* page) {
            on_first_page(page, connection, folder_id, answer_generation, serial);
        },
        {}, true, true);
}

void nexo_store::on_first_page(vel::nexo::handle* page, const QString& connection, const QString& folder_id,
                               int answer_generation, int serial)
{
    if (!is_current_answer(answer_generation, connection, folder_id, serial)) {
        delete_unless_kept(page);
        return;
    }
    const bool open = folder_id == open_folder_id();
    if (open)
        keep_folder_last_page(page, folder_id);
    const bool more = announced_more(page);
    // Stored before the next fetch, because later pages are appended to this entry and are
    // discarded if it does not exist.
    save_first_folder_page(connection, folder_id, page->folders, page->assets, page->search_filters,
                           page->total_assets, !more);
    if (more)
        fetch_next_folder_page(page, connection, folder_id, serial, true);
    else if (!open)
        page->deleteLater();
}

void nexo_store::save_first_folder_page(const QString& connection_id, const QString& folder_id,
                                        const QList<vel::nexo::folder>& folders,
                                        const QList<vel::nexo::asset>& assets,
                                        const QList<vel::nexo::search_filter>& filters, int total,
                                        bool complete)
{
    // take also removes the flag, so the next read starts with its own show setting.
    const bool show = publish_on_read.take(folder_id);
    listings.insert(folder_id, folder_listing{folders, assets, filters, total, complete, false});
    if (failed_folder_id == folder_id)
        failed_folder_id.clear();
    // The paging mark goes on before the reading mark comes off. In the other order, the open
    // folder would briefly count as not loading and emit false, then true.
    set_folder_paging(folder_id, !complete);
    set_folder_loading(folder_id, false);
    emit log_line(tr("browse_folder: %1 folders, %2 assets").arg(folders.size()).arg(assets.size()));
    publish_folder_listing(connection_id, folder_id, show && folder_id == open_folder_id());
    announce_folder_state();
    if (folder_id == open_folder_id())
        emit asset_query_changed();
    // With more pages to come, a queued reread waits until the listing finishes or stalls.
    if (complete)
        pump_queued_reread(folder_id);
}

void nexo_store::fetch_next_folder_page(vel::nexo::handle* page, const QString& connection_id,
                                        const QString& folder_id, int serial, bool announce)
{
    if (!page || !nexo_client || !announced_more(page) || connection_id != open_connection_id_ ||
        serial != read_serials.value(folder_id, 0))
        return;
    mark_next_page_loading(folder_id, announce);
    const bool from_first = page->property(first_page_property).toBool();
    // The page size changes from 10 to 100, so the second request asks for page 1 again instead of
    // following the cursor. With 250 assets in a stable order, the answers bring 10, then 100 of
    // which 90 are new, then 100 and 50.
    QPointer<vel::nexo::handle> next =
        from_first ? nexo_client->browse_folder(connection_id, folder_id, next_page_size, 1, {})
                   : nexo_client->browse_folder_more(page, 1);
    // Protects the page from drop_folder_last_page while the request made from it is pending, even
    // if another folder is opened.
    pages_in_use.insert(page);
    const int answer_generation = generation;
    QPointer<vel::nexo::handle> previous = page;
    watch(
        next, QStringLiteral("browse_folder_more"),
        [this, previous, connection_id, folder_id, serial, answer_generation,
         from_first](vel::nexo::handle* h) {
            // Released before the stale check, because the request has ended whether or not its
            // answer is still wanted.
            if (previous)
                release_page(previous);
            if (!is_current_answer(answer_generation, connection_id, folder_id, serial)) {
                delete_unless_kept(h);
                return;
            }
            on_next_page(h, connection_id, folder_id, serial, from_first);
        },
        [this, previous, connection_id, folder_id, serial, answer_generation](vel::nexo::handle*) {
            if (previous)
                release_page(previous);
            if (is_current_answer(answer_generation, connection_id, folder_id, serial))
                stall_folder_listing(folder_id);
        },
        true, false);
}

void nexo_store::on_next_page(vel::nexo::handle* next, const QString& connection_id, const QString& folder_id,
                              int serial, bool from_first)
{
    if (folder_id == open_folder_id())
        keep_folder_last_page(next, folder_id);
    // Only the re-listing overlaps the short first page; later pages follow a cursor and are taken
    // as they are.
    const QList<vel::nexo::asset> assets =
        from_first ? drop_listed_assets(folder_id, next->assets) : next->assets;
    const bool more = announced_more(next);
    save_next_folder_page(connection_id, folder_id, next->folders, assets, !more);
    emit log_line(
        tr("browse_folder_more: %1 folders, %2 assets").arg(next->folders.size()).arg(next->assets.size()));
    if (more)
        fetch_next_folder_page(next, connection_id, folder_id, serial, false);
    else
        finish_folder_listing(folder_id, next);
}

// Filters by id and keeps the order of the incoming page, so the result can be appended directly.
QList<vel::nexo::asset> nexo_store::drop_listed_assets(const QString& folder_id,
                                                       const QList<vel::nexo::asset>& assets) const
{
    const auto it = listings.constFind(folder_id);
    if (it == listings.constEnd())
        return assets;
    QSet<QString> known;
    for (const vel::nexo::asset& a : it->assets)
        known.insert(a.id);
    QList<vel::nexo::asset> fresh;
    for (const vel::nexo::asset& a : assets)
        if (!known.contains(a.id))
            fresh.append(a);
    return fresh;
}

void nexo_store::save_next_folder_page(const QString& connection_id, const QString& folder_id,
                                       const QList<vel::nexo::folder>& folders,
                                       const QList<vel::nexo::asset>& assets, bool complete)
{
    auto it = listings.find(folder_id);
    if (it == listings.end())
        return;
    it->assets.append(assets);
    it->complete = complete;
    if (!folders.isEmpty()) {
        QSet<QString> known;
        for (const vel::nexo::folder& f : it->folders)
            known.insert(f.id);
        // Adding each id to known as it is taken also catches a folder that appears twice within
        // the same page. Folders without an id are skipped.
        for (const vel::nexo::folder& f : folders)
            if (!f.id.isEmpty() && !known.contains(f.id)) {
                known.insert(f.id);
                it->folders.append(f);
            }
        update_tree_from_listing(folder_id);
        reveal_open_folder();
    }
    // Looks the listing up afresh, so nothing depends on the iterator after the tree calls above.
    if (folder_id == open_folder_id() && connection_id == open_connection_id_)
        publish_browse_result(connection_id, folders, assets, true, listings.value(folder_id).complete);
}

void nexo_store::finish_folder_listing(const QString& folder_id, vel::nexo::handle*)
{
    const auto it = listings.find(folder_id);
    if (it != listings.end()) {
        it->complete = true;
        it->stalled = false;
        populate_folder_children(folder_id, it->folders);
        if (folder_id == shown_bar_folder) {
            // A copy, so the lists handed out with the signal do not refer into listings, which a
            // receiver may cause to change.
            const folder_listing listing = *it;
            publish_browse_result(open_connection_id_, listing.folders, listing.assets, false, true);
        }
    }
    set_folder_paging(folder_id, false);
    if (folder_id == open_folder_id())
        emit load_progress(-1, -1);
    schedule_browse_state_save();
    // Must follow the removal of the paging mark; otherwise reread_open_folder would see the
    // folder as busy and queue the request again.
    pump_queued_reread(folder_id);
}

// Keeps the pages that arrived but stops further loading: with stalled set,
// is_listing_fetch_needed returns false and load_next_page does nothing. A new first page clears
// the flag.
void nexo_store::stall_folder_listing(const QString& folder_id)
{
    const auto it = listings.find(folder_id);
    if (it != listings.end())
        it->stalled = true;
    set_folder_paging(folder_id, false);
    if (folder_id == open_folder_id())
        emit load_progress(-1, -1);
    pump_queued_reread(folder_id);
}

void nexo_store::pump_queued_reread(const QString& folder_id)
{
    // The request is removed even if another folder is open by now, so it is discarded rather than
    // carried out later.
    if (queued_rereads.remove(folder_id) && folder_id == open_folder_id())
        reread_open_folder();
}

void nexo_store::publish_folder_listing(const QString& connection_id, const QString& folder_id, bool show)
{
    // The tree is updated from every listing, shown or not; only the thumbnail bar depends on
    // show.
    const folder_listing listing = listings.value(folder_id);
    update_tree_from_listing(folder_id);
    if (show && folder_id == open_folder_id() && connection_id == open_connection_id_) {
        emit log_line(
            tr("Updating thumbnail bar: %1 assets from %2").arg(listing.assets.size()).arg(folder_id));
        publish_browse_result(connection_id, listing.folders, listing.assets, false, listing.complete);
    }
    schedule_browse_state_save();
    reveal_open_folder();
}

// Returns true if a read was started or queued, so callers know that newer data is on its way.
bool nexo_store::reread_open_folder()
{
    const QString open = open_folder_id();
    if (!nexo_client || open.isEmpty() || is_name_path_id(open) || !has_connection(open_connection_id_))
        return false;
    if (reading_folders.contains(open) || paging_folders.contains(open)) {
        queued_rereads.insert(open);
        return true;
    }
    // read_folder returns nothing, so the serial shows whether it began: 4 before and 5 after
    // means a read started, while an unchanged 4 means it was refused.
    const int before = read_serials.value(open, 0);
    read_folder(open, true);
    return read_serials.value(open, 0) != before;
}

void nexo_store::load_next_page()
{
    if (has_asset_query()) {
        fetch_next_query_page();
        return;
    }
    if (!nexo_client || !last_page)
        return;
    const QString open = open_folder_id();
    // The kept page must belong to the open folder and have a cursor, and no other page may be
    // pending; otherwise two requests could append the same assets.
    if (last_page_folder != open || !announced_more(last_page) || paging_folders.contains(open) ||
        listings.value(open).stalled)
        return;
    fetch_next_folder_page(last_page, open_connection_id_, open, read_serials.value(open, 0), true);
}

void nexo_store::reject_folder_read(const QString& connection_id, const QString& folder_id,
                                    int answer_generation, int serial, cloud_error error)
{
    if (answer_generation != generation || connection_id != open_connection_id_ ||
        serial != read_serials.value(folder_id, 0))
        return;
    set_folder_loading(folder_id, false);
    publish_on_read.remove(folder_id);
    // If the answer cost a listed connection its connected state, the tree is rebuilt and no
    // folder error is shown.
    if (is_connection_listed(connection_id) && !has_connection(connection_id)) {
        rebuild_folder_tree(false, false);
        return;
    }
    if (folder_id == open_folder_id())
        show_open_folder_error(error);
    else {
        // A background failure is not reported; it only ends the attempt to reveal a path in the
        // tree.
        reveal_id_path.clear();
        reveal_name_path.clear();
    }
    pump_queued_reread(folder_id);
}

void nexo_store::show_open_folder_error(cloud_error error)
{
    // Taken before the reveal paths are cleared below, since they are the preferred source of the
    // text.
    error_path_ = reveal_name_path.isEmpty() ? display_path_for_folder(open_folder_id())
                                            : reveal_name_path.join(QStringLiteral(" > "));
    reveal_id_path.clear();
    reveal_name_path.clear();
    emit cloud_error_occurred(error);
    drop_pending_recent_folder();
    if (error == cloud_error::path_not_available) {
        // Makes open_folder_state return 3 until a first page for this folder is saved.
        failed_folder_id = open_folder_id();
    } else if (error == cloud_error::connection_failed) {
        connector_state = nexo_state::unconfirmed;
        announce();
    }
    // Comes last because it also announces the folder state, which depends on failed_folder_id and
    // connector_state set above.
    publish_browse_result(open_connection_id_, {}, {}, false, true);
}

QList<vel::nexo::asset> nexo_store::open_folder_assets() const
{
    return listings.value(open_folder_id()).assets;
}

bool nexo_store::is_open_folder_complete() const
{
    return listings.value(open_folder_id()).complete;
}

bool nexo_store::is_loading_listing() const
{
    const QString open = open_folder_id();
    return !open.isEmpty() && (reading_folders.contains(open) || paging_folders.contains(open));
}

bool nexo_store::has_more_assets() const
{
    return last_page && last_page_folder == open_folder_id() && announced_more(last_page);
}

// Answers whether the view can expect anything further. A folder with no listing counts as final
// here, although is_open_folder_complete returns false for it.
bool nexo_store::is_open_folder_final() const
{
    if (is_loading_listing())
        return false;
    const auto it = listings.constFind(open_folder_id());
    if (it == listings.constEnd())
        return true;
    // An incomplete listing is final too once it has stalled or no kept page offers a cursor.
    return it->complete || it->stalled || !has_more_assets();
}

bool nexo_store::is_tree_loading() const
{
    const QString open = open_folder_id();
    // Any folder's first page counts, but later pages count only for the open folder, so
    // background paging does not show the tree as loading.
    return !reading_folders.isEmpty() || (!open.isEmpty() && paging_folders.contains(open));
}

bool nexo_store::is_listing_fetch_needed(const QString& folder_id) const
{
    if (folder_id.isEmpty() || is_name_path_id(folder_id) || reading_folders.contains(folder_id) ||
        paging_folders.contains(folder_id))
        return false;
    const auto it = listings.constFind(folder_id);
    if (it == listings.constEnd())
        return true;
    return !it->complete && !it->stalled;
}

// Returns -1 while the number is unknown. A positive reported total wins over the list size, so a
// folder with 10 of 250 assets listed gives 250. A total of 0 counts as not reported, and the list
// size is used only once everything has arrived.
int nexo_store::shown_asset_count() const
{
    if (has_asset_query()) {
        if (query_.total > 0)
            return query_.total;
        return query_.handle && !query_.handle->cursor.has_value() ? int(query_.assets.size()) : -1;
    }
    const auto it = listings.constFind(open_folder_id());
    if (it == listings.constEnd())
        return -1;
    if (it->total > 0)
        return it->total;
    return it->complete ? int(it->assets.size()) : -1;
}

bool nexo_store::any_visible(const QList<vel::nexo::asset>& assets) const
{
    // Without the image filter each asset is visible, so a non-empty list is enough.
    if (!show_only_images_)
        return !assets.isEmpty();
    for (const vel::nexo::asset& a : assets)
        if (vel::isImageAsset(a.name, a.mime_type))
            return true;
    return false;
}
