// Browse state, recent folders and searches, folder paths and the opening of a recent folder.
#include "nexo_store.h"

#include "connector/nexo_client.h"

#include <QSettings>
#include <QTimer>

namespace {

// Limits the recent folders as a whole, but the recent searches separately for each connection.
constexpr int recents_kept = 10;
const QLatin1String name_path_prefix("nexo-path:");

bool is_name_path_id(const QString& id)
{
    return id.startsWith(name_path_prefix);
}

} // namespace

// Restores the connections first, then the open provider and connection, and binds the recent
// folders last, as that step looks their ids up in dams_. If nothing could be loaded, the current
// state is left untouched.
void nexo_store::load_browse_state()
{
    bool stale = false;
    const auto loaded = nexo_store_state::load_browse_state(QSettings(), browse_state_settings_key, stale);
    if (!loaded)
        return;
    dams_ = loaded->dams;
    // Empty ids and name-path ids are not kept as expanded folders.
    for (auto& dam : dams_)
        dam.expanded_folders.removeIf([](const QString& id) { return id.isEmpty() || is_name_path_id(id); });
    last_connection_id.clear();
    QString chosen = loaded->last_provider;
    // The stored value may be a connection id, which is a key of dams_, or a provider id, which is
    // first mapped to a connection.
    if (!chosen.isEmpty() && !dams_.contains(chosen))
        chosen = connection_id_for_provider(chosen);
    assign_missing_connection_order();
    open_provider_id_.clear();
    // Testing contains() first keeps the subscript from inserting an empty entry for an unknown
    // id.
    if (dams_.contains(chosen) && !dams_[chosen].provider_id.isEmpty())
        open_provider_id_ = dams_[chosen].provider_id;
    open_connection(chosen);
    adopt_toolkit_connections();
    bind_recent_connection_ids();
    if (stale)
        schedule_browse_state_save();
}

void nexo_store::write_browse_state()
{
    // A direct call makes a scheduled save redundant, so the timer is stopped to avoid writing
    // twice.
    if (save_timer)
        save_timer->stop();
    QSettings settings;
    nexo_store_state::save_browse_state(settings, browse_state_settings_key, {last_connection_id, dams_});
}

// Each call restarts the single-shot timer, so a burst of changes leads to one write,
// save_delay_ms after the last of them. The folder tree is stashed now rather than when the timer
// fires.
void nexo_store::schedule_browse_state_save()
{
    stash_folder_tree();
    if (!save_timer) {
        save_timer = new QTimer(this);
        save_timer->setObjectName(QStringLiteral("browse_state_save"));
        save_timer->setSingleShot(true);
        connect(save_timer, &QTimer::timeout, this, &nexo_store::write_browse_state);
    }
    save_timer->start(save_delay_ms);
}

void nexo_store::load_recent_folders()
{
    bool stale = false;
    recent_folders_ = nexo_store_state::load_recent_folders(QSettings(), recent_folders_settings_key, stale);
    // Only a list the loader reports as stale is written back and announced.
    if (!stale)
        return;
    save_recent_folders();
    emit recent_folders_changed();
}

void nexo_store::save_recent_folders()
{
    QSettings settings;
    nexo_store_state::save_recent_folders(settings, recent_folders_settings_key, recent_folders_);
}

void nexo_store::load_recent_searches()
{
    recent_searches_ = nexo_store_state::load_recent_searches(QSettings(), recent_searches_settings_key);
}

void nexo_store::save_recent_searches()
{
    QSettings settings;
    nexo_store_state::save_recent_searches(settings, recent_searches_settings_key, recent_searches_);
}

void nexo_store::set_show_only_images(bool value)
{
    if (value == show_only_images_)
        return;
    show_only_images_ = value;
    QSettings settings;
    nexo_store_state::save_show_only_images(settings, show_only_images_settings_key, value);
}

// Puts the folder at the front of the list. The connection is known only if the provider is the
// open one; otherwise its id stays empty and bind_recent_connection_ids() can fill it in later.
void nexo_store::add_recent_folder(const QString& provider_id, const QString& folder_id,
                                   const QString& folder_path)
{
    if (provider_id.isEmpty() || folder_id.isEmpty())
        return;
    const bool open = provider_id == open_provider_id_;
    nexo_store_state::recent_folder entry;
    entry.provider_id = provider_id;
    entry.folder_id = folder_id;
    entry.folder_path = folder_path;
    entry.connection_id = open ? open_connection_id_ : QString();
    const QString open_label = open ? open_connection_label() : QString();
    entry.provider_label = !open_label.isEmpty() ? open_label : provider_label(provider_id);
    // Connection, provider and folder identify an entry. Names and paths are left out, so a folder
    // whose path has changed replaces its old entry. The loop must stop after the removal, because
    // r refers to the removed element.
    for (int i = 0; i < recent_folders_.size(); ++i) {
        const auto& r = recent_folders_[i];
        if (r.connection_id == entry.connection_id && r.provider_id == provider_id &&
            r.folder_id == folder_id) {
            recent_folders_.removeAt(i);
            break;
        }
    }
    entry.folder_name_path = folder_name_path_for(folder_id);
    const QStringList split = nexo_store_state::split_folder_path(folder_path);
    // The longer path wins. A folder that is not in the tree has no names there, so the given path
    // is used; at equal length the tree's names stay.
    if (split.size() > entry.folder_name_path.size())
        entry.folder_name_path = split;
    if (entry.folder_path.isEmpty())
        entry.folder_path = entry.folder_name_path.join(QStringLiteral(" > "));
    entry.folder_id_path = ids_for_names(entry.folder_name_path, folder_id, folder_id_path_for(folder_id));
    entry.last_used = QDateTime::currentDateTimeUtc();
    recent_folders_.prepend(entry);
    // New entries go to the front, so the eleventh pushes out the one unused for longest.
    while (recent_folders_.size() > recents_kept)
        recent_folders_.removeLast();
    save_recent_folders();
    emit recent_folders_changed();
}

void nexo_store::prune_recent_folders()
{
    bool removed = false;
    // Runs backwards so that a removal does not shift entries still to be checked. Entries without
    // a connection id are kept, since they may yet be bound.
    for (int i = int(recent_folders_.size()) - 1; i >= 0; --i) {
        const QString& id = recent_folders_[i].connection_id;
        if (!id.isEmpty() && !dams_.contains(id)) {
            recent_folders_.removeAt(i);
            removed = true;
        }
    }
    if (!removed)
        return;
    save_recent_folders();
    emit recent_folders_changed();
}

void nexo_store::prune_recent_searches()
{
    // The searches are keyed by connection id, so the lists of connections no longer in dams_ go
    // as a whole.
    const qsizetype removed =
        recent_searches_.removeIf([this](const auto& entry) { return !dams_.contains(entry.key()); });
    if (removed > 0)
        save_recent_searches();
}

// Repair comes first because it also supplies the connection id. Other entries without one get the
// earliest connection of their provider, and stay unbound if there is none.
void nexo_store::bind_recent_connection_ids()
{
    bool changed = false;
    for (auto& r : recent_folders_) {
        if (repair_recent_provider(r)) {
            changed = true;
            continue;
        }
        if (!r.connection_id.isEmpty())
            continue;
        const QString id = earliest_connection_id(r.provider_id);
        if (!id.isEmpty()) {
            r.connection_id = id;
            changed = true;
        }
    }
    if (changed)
        save_recent_folders();
}

bool nexo_store::repair_recent_provider(nexo_store_state::recent_folder& r) const
{
    // Earlier releases stored the connection's id where the provider's belongs; such an entry
    // could never be opened again. The connection tells which provider it was.
    const auto dam = dams_.constFind(r.provider_id);
    // When both ids are equal there is nothing to repair, and reporting a change would cause a
    // save on every load.
    if (dam == dams_.constEnd() || dam->provider_id.isEmpty() || dam->provider_id == r.provider_id)
        return false;
    // Copied before provider_id is overwritten. An entry with provider c7, where connection c7
    // belongs to provider p1, ends up with connection c7 and provider p1.
    const QString connection_id = r.provider_id;
    if (r.connection_id.isEmpty())
        r.connection_id = connection_id;
    r.provider_id = dam->provider_id;
    // A label that is just the connection id says nothing to the user, so it is replaced; any
    // other label is kept.
    if (r.provider_label.isEmpty() || r.provider_label == connection_id) {
        const QString custom = dam->custom_name.simplified();
        r.provider_label = custom.isEmpty() ? provider_label(r.provider_id) : custom;
    }
    return true;
}

// Only connection-wide searches are remembered.
void nexo_store::remember_search(const QString& text, search_scope scope)
{
    if (scope != search_scope::connection || text.isEmpty() || open_connection_id_.isEmpty())
        return;
    QStringList& list = recent_searches_[open_connection_id_];
    // Upper and lower case count as the same search, and the latest spelling wins: after "Sky" and
    // then "sky", only "sky" remains, at the front.
    list.removeIf([&](const QString& old) { return old.compare(text, Qt::CaseInsensitive) == 0; });
    list.prepend(text);
    while (list.size() > recents_kept)
        list.removeLast();
    save_recent_searches();
}

void nexo_store::clear_recent_searches(const QString& key)
{
    recent_searches_.remove(key);
    save_recent_searches();
}

// Climbs from the folder to the top of the tree, so the outermost name comes first. A folder that
// is not in the tree gives an empty list.
QStringList nexo_store::folder_name_path_for(const QString& folder_id) const
{
    QStringList names;
    for (QStandardItem* item = find_folder_item(nullptr, folder_id); item; item = item->parent())
        names.prepend(item->text());
    return names;
}

QString nexo_store::folder_display_path(const QString& folder_id) const
{
    return folder_id.isEmpty() ? QString() : folder_name_path_for(folder_id).join(QStringLiteral(" > "));
}

// Prefers the tree and otherwise follows the known parents. Tree items without an id are skipped,
// so the result can be shorter than the name path; ids_for_names() compares the sizes for that
// reason.
QStringList nexo_store::folder_id_path_for(const QString& folder_id) const
{
    if (folder_id.isEmpty())
        return {};
    QStringList ids;
    if (QStandardItem* item = find_folder_item(nullptr, folder_id)) {
        for (; item; item = item->parent()) {
            const QString id = item->data(folder_id_role).toString();
            if (!id.isEmpty())
                ids.prepend(id);
        }
        return ids;
    }
    ids.append(folder_id);
    // Guards against parents that form a loop, which would otherwise never end.
    QSet<QString> visited{folder_id};
    for (QString current = folder_id; current != root_folder_id;) {
        const QString parent = parent_of_folder(current);
        if (parent.isEmpty() || visited.contains(parent))
            break;
        visited.insert(parent);
        ids.prepend(parent);
        current = parent;
    }
    // The chain may break off early. If only b is known as the parent of c, the result is root, b,
    // c.
    if (ids.first() != root_folder_id)
        ids.prepend(root_folder_id);
    if (ids.last() != folder_id)
        ids.append(folder_id);
    return ids;
}

// Returns one id per name at the same position, with an empty string where the id is unknown.
// Without names, the id path is returned as it is.
QStringList nexo_store::ids_for_names(const QStringList& names, const QString& folder_id,
                                      const QStringList& id_path) const
{
    if (names.isEmpty())
        return id_path;
    // The given path is taken whole only if it matches the names in length, runs from the root to
    // the folder and has no empty or name-path id.
    const bool usable = id_path.size() == names.size() &&
                        (folder_id.isEmpty() || id_path.last() == folder_id) &&
                        id_path.first() == root_folder_id &&
                        std::none_of(id_path.cbegin(), id_path.cend(),
                                     [](const QString& id) { return id.isEmpty() || is_name_path_id(id); });
    if (usable)
        return id_path;
    QStringList ids;
    for (int i = 0; i < names.size(); ++i) {
        QString id;
        if (i == 0)
            id = root_folder_id;
        else if (i == names.size() - 1 && !folder_id.isEmpty() && !is_name_path_id(folder_id))
            id = folder_id;
        else {
            // Looks the name up under the parent just resolved, then falls back to the given path
            // at the same position. For names Root, Cars, Red with a name-path id in the middle
            // and folder r9, the result is root, c4, r9 if the lookup finds c4, and root, empty,
            // r9 if it finds nothing.
            id = child_id_named(ids[i - 1], names[i]);
            if ((id.isEmpty() || is_name_path_id(id)) && i < id_path.size() && !id_path[i].isEmpty() &&
                !is_name_path_id(id_path[i]))
                id = id_path[i];
        }
        ids.append(is_name_path_id(id) ? QString() : id);
    }
    return ids;
}

// A folder that is not in the tree can still be named from its recent entry, but only one of the
// open connection, since the same id could occur in another.
QString nexo_store::display_path_for_folder(const QString& folder_id) const
{
    if (find_folder_item(nullptr, folder_id))
        return folder_name_path_for(folder_id).join(QStringLiteral(" > "));
    for (const auto& r : recent_folders_) {
        if (r.folder_id != folder_id || r.connection_id != open_connection_id_)
            continue;
        if (!r.folder_path.isEmpty())
            return r.folder_path;
        if (!r.folder_name_path.isEmpty())
            return r.folder_name_path.join(QStringLiteral(" > "));
    }
    return {};
}

// Stores the request as pending and opens it at once if the store is ready and idle. During an
// operation it only stays stored, and a later request replaces it.
void nexo_store::open_recent_folder(const QString& provider_id, const QString& folder_id,
                                    const QStringList& folder_id_path, const QString& folder_path,
                                    const QString& connection_id)
{
    if (provider_id.isEmpty() || folder_id.isEmpty())
        return;
    if (refused_by_guard())
        return;
    if (has_asset_query()) {
        // The guard has already been passed, so the query is dropped directly; clear_asset_query()
        // would ask it a second time.
        drop_asset_query(false);
        show_open_folder();
    }
    const bool changed = provider_id != pending_recent_folder_.provider_id ||
                         connection_id != pending_recent_folder_.connection_id;
    const bool login_tried = pending_recent_folder_.login_tried;
    pending_recent_folder_ = {provider_id, connection_id, folder_id, folder_id_path, folder_path, login_tried};
    // A repeated request for the same provider and connection during an operation keeps
    // login_tried, so it does not earn a second login attempt. Any other request starts with a
    // fresh one.
    if (current_operation != operation::none && !changed)
        return;
    pending_recent_folder_.login_tried = false;
    if (current_operation != operation::none)
        return;
    if (is_nexo_ready()) {
        open_pending_recent_folder();
    } else if (nexo_client) {
        // The pending folder is left stored while the connection and the tree are reset.
        close_connection_and_providers();
        end_operation(nexo_state::none);
        clear_folder_tree();
    }
}

// Switches to the right connection, then selects the folder or starts a login. It may run more
// than once for one request; login_tried carries over what has already been attempted.
void nexo_store::open_pending_recent_folder()
{
    if (opening_pending || pending_recent_folder_.provider_id.isEmpty() ||
        pending_recent_folder_.folder_id.isEmpty())
        return;
    if (!is_nexo_ready() || current_operation != operation::none)
        return;
    if (transfers_running()) {
        emit cloud_switch_refused();
        drop_pending_recent_folder();
        return;
    }
    // Keeps the calls below from entering this method again; every exit after this point must
    // reset it.
    opening_pending = true;
    // A copy, because the member can be reset or replaced while the connection is being switched.
    const pending_folder pending = pending_recent_folder_;
    if (!pending.connection_id.isEmpty()) {
        if (!dams_.contains(pending.connection_id)) {
            fail_pending_folder();
            opening_pending = false;
            return;
        }
        if (pending.connection_id != open_connection_id_)
            select_connection(pending.connection_id, false);
    } else {
        // Without a connection id the provider's earliest connection is used, and the provider
        // itself is opened only if it has none.
        const QString earliest = earliest_connection_id(pending.provider_id);
        if (earliest.isEmpty() && pending.provider_id != open_provider_id_)
            open_provider(pending.provider_id, false);
        else if (!earliest.isEmpty() && earliest != open_connection_id_)
            select_connection(earliest, false);
    }
    // The switch may not have taken effect, so the result is checked before anything is selected.
    if (open_provider_id_ != pending.provider_id) {
        fail_pending_folder();
    } else if (has_connection(open_connection_id_)) {
        // The request stays pending until finish_pending_recent_folder_if_shown() sees the folder
        // displayed.
        select_folder(pending.folder_id, pending.folder_id_path, pending.folder_path);
    } else if (pending.login_tried) {
        // One login per request: if there is still no connection after it, the request ends
        // without an error signal.
        drop_pending_recent_folder();
    } else if (nexo_client && nexo_client->has_provider_session(pending.provider_id)) {
        fail_pending_folder();
    } else {
        // Set before the login starts, so that a later pass sees the attempt. If no operation is
        // running afterwards, no login is under way and the request is dropped.
        pending_recent_folder_.login_tried = true;
        login_open_connection(false);
        if (current_operation == operation::none)
            drop_pending_recent_folder();
    }
    opening_pending = false;
}

void nexo_store::fail_pending_folder()
{
    emit cloud_error_occurred(cloud_error::dam_not_available);
    drop_pending_recent_folder();
}

void nexo_store::drop_pending_recent_folder()
{
    // Also clears login_tried, so the next request may log in again.
    pending_recent_folder_ = pending_folder{};
}

void nexo_store::finish_pending_recent_folder_if_shown()
{
    // A reference into the pending request, so it must not be used once the request is dropped.
    // The request counts as done only when its folder is open, present in the tree and no longer
    // loading.
    const QString& id = pending_recent_folder_.folder_id;
    if (!id.isEmpty() && id == open_folder_id() && find_folder_item(nullptr, id) && !is_loading_listing())
        drop_pending_recent_folder();
}
