// Asset queries: searches and filter selections shown in place of the open folder's listing.
#include "nexo_store.h"

namespace {

constexpr int query_page_size = 100;

bool is_name_path_id(const QString& id)
{
    return id.startsWith(QLatin1String("nexo-path:"));
}

} // namespace

// Returns false only when the change is refused; true also covers calls that had nothing to
// change.
bool nexo_store::set_search_text(const QString& text, search_scope scope)
{
    const QString s = text.simplified();
    // Entering the same text and scope again is a refresh: it reruns the query and, unlike a new
    // text, keeps the chosen filters.
    if (!s.isEmpty() && s == query_.text && scope == query_.scope) {
        remember_search(s, scope);
        run_asset_query(true);
        return true;
    }
    // An empty text ends a search only from the scope that started it, so clearing the
    // connection-wide field leaves an open-folder search alone.
    if (s.isEmpty() && (query_.text.isEmpty() || scope != query_.scope))
        return true;
    if (refused_by_guard())
        return false;
    // Checked before query_ is touched, so a refusal leaves the shown results as they were.
    // Clearing the text needs no connection.
    if (!s.isEmpty() && (!nexo_client || !has_connection(open_connection_id_)))
        return false;
    query_.text = s;
    query_.scope = scope;
    query_.filter_ids.clear(); // a new text starts without the earlier filter selection
    remember_search(s, scope);
    run_asset_query(false);
    return true;
}

// An empty result is the same folder value a connection-wide search passes. It is returned for the
// root, for ids with the name-path prefix, and when the open provider is unknown or does not
// support a parent id.
QString nexo_store::folder_for_new_search() const
{
    const QString open = open_folder_id();
    if (open.isEmpty() || is_name_path_id(open) || open == root_folder_id)
        return {};
    for (const provider_item& p : providers_)
        if (p.id == open_provider_id_)
            return p.supports_parent_id ? open : QString();
    return {};
}

// Starts the query in query_ from page one, or goes back to the open folder when no query is left.
// The filters are not reset here, so they stay available until the answer brings its own.
void nexo_store::run_asset_query(bool rerun)
{
    if (!has_asset_query()) {
        drop_asset_query(true);
        show_open_folder();
        return;
    }
    // Makes every answer still in flight stale. A page requested at generation 4 that arrives
    // after this step has made it 5 fails the comparison in its handler and is discarded.
    ++query_.generation;
    if (query_.handle)
        query_.handle->deleteLater();
    query_.handle.clear();
    query_.assets.clear();
    query_.total = 0;
    query_.running = query_.loading_more = query_.complete = false;
    query_.more_failed = query_.failed = query_.rejected = false;
    if (!nexo_client || !has_connection(open_connection_id_)) {
        query_.failed = true;
        emit asset_query_changed();
        drop_query_thumbnails(open_connection_id_);
        return;
    }
    const QString connection = open_connection_id_;
    query_.connection_id = connection;
    // A text search is limited by its scope, while a selection of filters alone always applies to
    // the open folder.
    if (!query_.text.isEmpty())
        query_.folder_id = query_.scope == search_scope::open_folder ? folder_for_new_search() : QString();
    else
        query_.folder_id = open_folder_id();
    query_.running = true;
    emit asset_query_changed();
    // Empties the tiles before the answer arrives. The last flag carries completeness in the page
    // handlers; here it is false for a rerun and true for a new query.
    emit browse_result(connection, {}, {}, false, !rerun);
    const bool with_text = !query_.text.isEmpty();
    QPointer<vel::nexo::handle> h =
        with_text ? nexo_client->search(connection, query_.text, query_.filter_ids, query_page_size, 1,
                                        query_.folder_id)
                  : nexo_client->browse_folder(connection, query_.folder_id, query_page_size, 1, query_.filter_ids);
    // Captured by value in both handlers, because query_.generation may have moved on by the time
    // they run.
    const int answer_generation = query_.generation;
    watch(
        h, with_text ? QStringLiteral("search") : QStringLiteral("browse_folder filtered"),
        [this, answer_generation, connection](vel::nexo::handle* page) {
            if (answer_generation == query_.generation)
                save_first_query_page(connection, page);
            else
                page->deleteLater();
        },
        [this, answer_generation, connection](vel::nexo::handle* page) {
            if (answer_generation != query_.generation)
                return;
            query_.running = false;
            query_.failed = true;
            query_.rejected = classify_answer(page) == cloud_error::path_not_available;
            // Nothing more will come after a failed first page, so the listing must not keep
            // counting as incomplete.
            query_.complete = true;
            emit asset_query_changed();
            drop_query_thumbnails(connection);
        },
        true, true);
}

// Keeps the handle, since fetching the next page needs it; it is released when a later page, a new
// run or a drop replaces it. State is stored before the signals go out, so slots that read
// shown_assets() see this page.
void nexo_store::save_first_query_page(const QString& connection_id, vel::nexo::handle* h)
{
    query_.handle = h;
    query_.assets = h->assets;
    query_.filters = h->search_filters;
    query_.total = h->total_assets;
    query_.complete = !h->cursor.has_value();
    query_.running = false;
    emit asset_query_changed();
    emit browse_result(connection_id, {}, query_.assets, false, query_.complete);
}

// Does nothing while a request is running or after the last page. A failed page also blocks
// further fetching until run_asset_query resets more_failed.
void nexo_store::fetch_next_query_page()
{
    if (!nexo_client || !query_.handle || query_.complete || query_.more_failed || query_.running ||
        query_.loading_more)
        return;
    query_.loading_more = true;
    emit loading_more_changed(true);
    emit status_changed();
    // The continuation must match the call that produced the handle: a filter-only query came from
    // browse_folder, a text query from search.
    QPointer<vel::nexo::handle> h = query_.text.isEmpty() ? nexo_client->browse_folder_more(query_.handle, 1)
                                                         : nexo_client->search_more(query_.handle, 1);
    const int answer_generation = query_.generation;
    const QString connection = query_.connection_id;
    watch(
        h, QStringLiteral("more results"),
        [this, answer_generation, connection](vel::nexo::handle* page) {
            if (answer_generation == query_.generation)
                save_next_query_page(connection, page);
            else
                page->deleteLater();
        },
        [this, answer_generation](vel::nexo::handle*) {
            if (answer_generation != query_.generation)
                return;
            query_.loading_more = false;
            query_.more_failed = true;
            emit loading_more_changed(false);
            emit status_changed();
        },
        true, true);
}

void nexo_store::save_next_query_page(const QString& connection_id, vel::nexo::handle* h)
{
    // The answer may arrive in the handle already held, which must then survive.
    if (query_.handle && query_.handle != h)
        query_.handle->deleteLater();
    query_.handle = h;
    // The store accumulates while the signal carries only the new page: after pages of 100 and 40
    // assets, shown_assets() has 140 and browse_result sends 40 with the append flag set.
    query_.assets.append(h->assets);
    query_.complete = !h->cursor.has_value();
    query_.loading_more = false;
    emit browse_result(connection_id, {}, h->assets, true, query_.complete);
    emit loading_more_changed(false);
    emit status_changed();
}

// With force the tiles are emptied even if no query is active; without it, a leftover handle is
// released and the tiles stay.
void nexo_store::drop_asset_query(bool force)
{
    const bool active = has_asset_query();
    if (!force && !active && !query_.handle)
        return;
    const bool clear_tiles = force || active;
    if (query_.handle)
        query_.handle->deleteLater();
    // The counter must outlive the reset, or an answer still in flight could match the generation
    // of a later query.
    const int kept_generation = query_.generation;
    query_ = asset_query{};
    query_.generation = kept_generation + 1;
    emit asset_query_changed();
    if (clear_tiles)
        drop_query_thumbnails(open_connection_id_);
}

void nexo_store::drop_query_thumbnails(const QString& connection_id)
{
    emit browse_result(connection_id, {}, {}, false, true);
}

bool nexo_store::clear_asset_query()
{
    if (!has_asset_query())
        return true;
    if (refused_by_guard())
        return false;
    drop_asset_query(false);
    show_open_folder();
    return true;
}

bool nexo_store::refresh_shown_assets()
{
    if (!has_asset_query())
        return reread_open_folder();
    run_asset_query(true);
    // False when the run stopped at once for lack of a connection.
    return query_.running;
}

QList<vel::nexo::search_filter> nexo_store::available_filters() const
{
    if (has_asset_query())
        return query_.filters;
    const auto it = listings.constFind(open_folder_id());
    return it == listings.constEnd() ? QList<vel::nexo::search_filter>{} : it->filters;
}

// Toggles one option. With a chosen in a single-choice filter, picking b gives b alone; with
// multiple choice it gives a and b; picking b again removes it. Selections in the other filters
// are kept, and ids that no available filter offers drop out.
QStringList nexo_store::filter_ids_after_pick(const QString& option_id) const
{
    QStringList ids;
    for (const vel::nexo::search_filter& filter : available_filters()) {
        const bool picked_here = std::any_of(filter.options.cbegin(), filter.options.cend(),
                                             [&](const vel::nexo::filter_option& o) { return o.id == option_id; });
        const bool multi = picked_here ? filter.multi_choice : true;
        for (const vel::nexo::filter_option& o : filter.options) {
            const bool chosen = query_.filter_ids.contains(o.id);
            if (o.id == option_id ? !chosen : chosen && multi)
                ids.append(o.id);
        }
    }
    return ids;
}

bool nexo_store::set_filter_ids(const QStringList& ids)
{
    // The comparison depends on order; filter_ids_after_pick lists ids in filter order, so equal
    // selections from it compare equal.
    if (ids == query_.filter_ids)
        return true;
    if (refused_by_guard())
        return false;
    if (!ids.isEmpty() && (!nexo_client || !has_connection(open_connection_id_)))
        return false;
    // Read before the new ids are stored, because available_filters() turns to query_.filters once
    // a query exists.
    query_.filters = available_filters();
    query_.filter_ids = ids;
    // Shows the new selection at once, before the answer replaces these filters.
    for (vel::nexo::search_filter& filter : query_.filters)
        for (vel::nexo::filter_option& o : filter.options)
            o.is_active = ids.contains(o.id);
    run_asset_query(false);
    return true;
}

QString nexo_store::chosen_rendition(const QString& connection_id, const QString& asset_id) const
{
    return chosen_renditions.value({connection_id, asset_id});
}

void nexo_store::set_chosen_rendition(const QString& connection_id, const QString& asset_id,
                                      const QString& rendition_id)
{
    // No choice is represented by a missing entry, which chosen_rendition() reports as an empty
    // string.
    if (rendition_id.isEmpty())
        chosen_renditions.remove({connection_id, asset_id});
    else
        chosen_renditions.insert({connection_id, asset_id}, rendition_id);
}

QList<vel::nexo::asset> nexo_store::shown_assets() const
{
    return has_asset_query() ? query_.assets : open_folder_assets();
}

bool nexo_store::is_shown_listing_complete() const
{
    return has_asset_query() ? query_.complete : is_open_folder_complete();
}

// Unlike completeness, this asks whether loading has come to rest, so a failed further page counts
// as final although assets are missing.
bool nexo_store::is_shown_listing_final() const
{
    if (!has_asset_query())
        return is_open_folder_final();
    if (query_.running || query_.loading_more)
        return false;
    if (!query_.handle || query_.complete)
        return true;
    return query_.more_failed;
}
