// DAM connections: entries, names, order, selection, browser logins and the provider list.
#include "nexo_store.h"

#include "connector/nexo_client.h"

#include <algorithm>

namespace {

// Counted in QString units, that is UTF-16 code units, not visible characters.
constexpr int longest_name = 80;

// Trims the name, turns each run of white space into one space and limits the length. The second
// simplified() is needed because the cut can fall just after a space: 79 letters, a space and more
// text are cut to 80 units and end up as 79.
QString cleaned_name(const QString& name)
{
    QString text = name.simplified();
    if (text.size() > longest_name)
        text = text.left(longest_name).simplified();
    return text;
}

// The form in which names are compared, so that case and spacing don't make two names different: "
// My   DAM " and "my dam" both give "my dam".
QString name_key(const QString& name)
{
    return cleaned_name(name).toCaseFolded();
}

nexo_store::provider_item item_from(const vel::nexo::provider& p)
{
    nexo_store::provider_item item;
    item.id = p.id;
    // The picker needs some text for each row, so a provider without a name shows its id.
    item.label = p.name.isEmpty() ? p.id : p.name;
    item.direct_access_helper = p.direct_access_helper;
    item.asset_search = p.asset_search;
    item.supports_parent_id = p.search_supports_parent_id;
    item.always_search_in_folder = p.search_always_in_folder;
    item.similar_search = p.similar_search;
    item.folder_navigation_disabled = p.folder_navigation_disabled;
    item.help = p.search_help;
    return item;
}

} // namespace

// Returns the id when the provider isn't in the list, for instance before the list has arrived.
QString nexo_store::provider_label(const QString& provider_id) const
{
    for (const provider_item& item : providers_)
        if (item.id == provider_id && !item.label.isEmpty())
            return item.label;
    return provider_id;
}

QStringList nexo_store::ordered_connection_ids() const
{
    QStringList ids = dams_.keys();
    // QHash gives its keys in no fixed order, so equal orders are settled by id. Without that,
    // rows could change places between two calls.
    std::sort(ids.begin(), ids.end(), [this](const QString& a, const QString& b) {
        const int oa = dams_.value(a).order;
        const int ob = dams_.value(b).order;
        return oa != ob ? oa < ob : a < b;
    });
    return ids;
}

// A connection counts as listed when its provider is in the list. An entry without a provider id
// never does.
bool nexo_store::is_connection_listed(const QString& id) const
{
    const auto it = dams_.constFind(id);
    if (it == dams_.constEnd() || it->provider_id.isEmpty())
        return false;
    // Before the provider list arrives there is nothing to check against, so each connection with
    // a provider counts as listed and can already be shown.
    if (providers_.isEmpty())
        return true;
    return std::any_of(providers_.cbegin(), providers_.cend(),
                       [&](const provider_item& item) { return item.id == it->provider_id; });
}

bool nexo_store::is_login_needed(const QString& id) const
{
    return is_connection_listed(id) && !has_connection(id);
}

// Works in two passes, because a custom name further down the order must already be reserved when
// the first automatic name is chosen. With the label "Photos", three connections become "Photos",
// "Photos (2)" and "Photos (3)". If a connection of another provider has the custom name "Photos
// (2)", the second becomes "Photos (3)" and the third "Photos (4)".
QHash<QString, QString> nexo_store::automatic_connection_names() const
{
    struct record
    {
        QString id;
        QString base;
        int n;
        QString custom_key;
    };
    QList<record> records;
    QHash<QString, int> seen;
    QSet<QString> taken;
    for (const QString& id : ordered_connection_ids()) {
        if (!is_connection_listed(id))
            continue;
        // In a const method QHash::operator[] returns a copy and adds no entry. The const
        // reference keeps that copy alive to the end of the loop body.
        const auto& dam = dams_[id];
        const QString custom = cleaned_name(dam.custom_name);
        // A missing counter starts at 0, so the first connection of a provider gets 1. Connections
        // with a custom name are counted too, so naming the first one doesn't turn "Photos (2)"
        // into "Photos".
        records.append({id, provider_label(dam.provider_id), ++seen[dam.provider_id], custom.toCaseFolded()});
        if (!custom.isEmpty())
            taken.insert(custom.toCaseFolded());
    }
    QHash<QString, QString> names;
    for (const record& r : records) {
        // A connection's own custom name doesn't block its automatic name. Otherwise the automatic
        // name would move on to the next number just because the connection already carries that
        // text.
        auto is_taken = [&](const QString& candidate) {
            const QString key = name_key(candidate);
            return !key.isEmpty() && key != r.custom_key && taken.contains(key);
        };
        QString candidate = r.n == 1 ? r.base : QStringLiteral("%1 (%2)").arg(r.base).arg(r.n);
        // Numbers start at 2, or after the connection's own number. The limit on tries is needed
        // because name_key() cuts long names: with a label of more than 80 units the number is cut
        // off, each candidate has the same key, and the loop would not end. The last candidate is
        // used then.
        for (int k = std::max(2, r.n + 1), tries = 0; is_taken(candidate) && tries < 1000; ++k, ++tries)
            candidate = QStringLiteral("%1 (%2)").arg(r.base).arg(k);
        // Only a name that will be shown is reserved. A connection with a custom name shows that
        // one, so its automatic name stays free.
        if (r.custom_key.isEmpty())
            taken.insert(name_key(candidate));
        names.insert(r.id, candidate);
    }
    return names;
}

QString nexo_store::automatic_connection_name(const QString& id) const
{
    return automatic_connection_names().value(id);
}

QList<nexo_store::connection_entry> nexo_store::connections() const
{
    QList<connection_entry> rows;
    const QHash<QString, QString> automatic = automatic_connection_names();
    for (const QString& id : ordered_connection_ids()) {
        if (!is_connection_listed(id))
            continue;
        const auto& dam = dams_[id];
        const QString custom = dam.custom_name.simplified();
        const bool logged_in = has_connection(id);
        // The last two fields are logged_in and login_needed, which are opposites for a
        // connection.
        rows.append(
            {dam.provider_id, id, custom.isEmpty() ? automatic.value(id) : custom, logged_in, !logged_in});
    }
    // Each provider gets a bare row even if it has connections above, so that another connection
    // to it can be added.
    for (const provider_item& item : providers_)
        rows.append({item.id, QString(), item.label, false, false});
    return rows;
}

// Prefers the connection used last, then the open one, then the one with the lowest order. None of
// the three has to be logged in.
QString nexo_store::connection_id_for_provider(const QString& provider_id) const
{
    if (provider_id.isEmpty())
        return {};
    if (dams_.value(last_connection_id).provider_id == provider_id && dams_.contains(last_connection_id))
        return last_connection_id;
    if (dams_.contains(open_connection_id_) && dams_.value(open_connection_id_).provider_id == provider_id)
        return open_connection_id_;
    return earliest_connection_id(provider_id);
}

QString nexo_store::earliest_connection_id(const QString& provider_id) const
{
    for (const QString& id : ordered_connection_ids())
        if (dams_.value(id).provider_id == provider_id)
            return id;
    return {};
}

// An empty provider_id matches the connections of all providers. disconnect_connection() uses that
// as its second choice.
QString nexo_store::first_logged_in_connection(const QString& provider_id) const
{
    for (const QString& id : ordered_connection_ids())
        if (has_connection(id) && (provider_id.isEmpty() || dams_.value(id).provider_id == provider_id))
            return id;
    return {};
}

// Returns an item with an empty id and all flags false when the open provider isn't in the list.
nexo_store::provider_item nexo_store::selected_provider_item() const
{
    for (const provider_item& item : providers_)
        if (item.id == open_provider_id_)
            return item;
    return {};
}

QString nexo_store::open_connection_label() const
{
    // Bare provider rows have an empty connection id. Without the first test they would match when
    // no connection is open, and the first provider's label would be shown.
    for (const connection_entry& row : connections())
        if (!row.connection_id.isEmpty() && row.connection_id == open_connection_id_ && !row.name.isEmpty())
            return row.name;
    const QString label = selected_provider_item().label;
    return label.isEmpty() ? open_provider_id_ : label;
}

QString nexo_store::login_text() const
{
    return tr("Log in to %1.").arg(open_connection_label());
}

QString nexo_store::last_connection_provider() const
{
    return dams_.value(last_connection_id).provider_id;
}

bool nexo_store::is_provider_accepting_uploads(const QString& provider_id) const
{
    for (const provider_item& item : providers_)
        if (item.id == provider_id)
            return item.direct_access_helper;
    // A provider that isn't in the list is not ruled out, so uploads aren't refused just because
    // the list has yet to arrive.
    return true;
}

// Compares with the names on show, automatic ones included, but not with connections that aren't
// listed. An empty name is free because it means going back to the automatic name.
bool nexo_store::is_connection_name_free(const QString& id, const QString& name) const
{
    const QString key = name_key(name);
    if (key.isEmpty())
        return true;
    for (const connection_entry& row : connections())
        if (!row.connection_id.isEmpty() && row.connection_id != id && name_key(row.name) == key)
            return false;
    return true;
}

void nexo_store::set_connection_name(const QString& id, const QString& name)
{
    if (!dams_.contains(id))
        return;
    QString cleaned = cleaned_name(name);
    if (!cleaned.isEmpty() && !is_connection_name_free(id, cleaned))
        return;
    // Typing the automatic name is the same as having no custom name. If "photos" is entered where
    // the automatic name is "Photos", nothing is stored and the name can still follow a change of
    // the provider's label.
    if (cleaned.compare(automatic_connection_name(id), Qt::CaseInsensitive) == 0)
        cleaned.clear();
    // An unchanged name causes no save and no signal.
    if (cleaned == dams_[id].custom_name)
        return;
    dams_[id].custom_name = cleaned;
    schedule_browse_state_save();
    emit providers_changed();
}

// Asks the client only when dams_ has no connection for the provider, and then accepts only one
// with a session. A known connection is returned even without a login. The result is empty if
// neither has one.
QString nexo_store::ensure_connection_id(const QString& provider_id)
{
    const QString known = connection_id_for_provider(provider_id);
    if (!known.isEmpty() || provider_id.isEmpty() || !nexo_client)
        return known;
    for (const auto& row : nexo_client->connections()) {
        if (row.provider_id != provider_id || !row.has_session)
            continue;
        dams_[row.id].provider_id = provider_id;
        assign_missing_connection_order();
        return row.id;
    }
    return {};
}

// Gives new entries the numbers after the highest one in use, so existing rows keep their places.
// With orders 1, 3 and 0 the last becomes 4; the gap at 2 is not filled.
void nexo_store::assign_missing_connection_order()
{
    QStringList unplaced;
    int highest = 0;
    for (auto it = dams_.cbegin(); it != dams_.cend(); ++it) {
        if (it->order < 1)
            unplaced.append(it.key());
        else
            highest = std::max(highest, it->order);
    }
    // Sorted by id, so that the numbers don't depend on the order in which the hash returns its
    // entries.
    std::sort(unplaced.begin(), unplaced.end());
    for (const QString& id : unplaced)
        dams_[id].order = ++highest;
}

void nexo_store::adopt_toolkit_connections()
{
    if (!nexo_client)
        return;
    for (const auto& row : nexo_client->connections())
        if (!dams_.contains(row.id))
            dams_[row.id].provider_id = row.provider_id;
    // The recents are pruned last, when dams_ also holds the connections that came from the
    // client.
    assign_missing_connection_order();
    prune_recent_folders();
    prune_recent_searches();
}

void nexo_store::open_connection(const QString& id)
{
    // The query goes first, while open_connection_id_ still names the connection it ran on.
    drop_asset_query(false);
    open_connection_id_ = id;
    announce_folder_state();
    // Closing keeps last_connection_id and the open provider, so the store can find its way back
    // to them.
    if (id.isEmpty())
        return;
    last_connection_id = id;
    const QString provider = dams_.value(id).provider_id;
    if (!provider.isEmpty())
        open_provider_id_ = provider;
}

// Falls back to the first provider when the open one is missing from the list, or to none when the
// list is empty. If no provider was open, it stays that way.
void nexo_store::sync_selected_provider()
{
    if (open_provider_id_.isEmpty())
        return;
    for (const provider_item& item : providers_)
        if (item.id == open_provider_id_)
            return;
    open_provider_id_ = providers_.isEmpty() ? QString() : providers_.first().id;
}

void nexo_store::select_connection(const QString& id, bool open_root)
{
    if (!dams_.contains(id) || (id == open_connection_id_ && dams_[id].provider_id == open_provider_id_))
        return;
    if (refused_by_guard())
        return;
    // The tree is stashed while the open ids still name the connection that is being left.
    stash_folder_tree();
    // Set here as well, because open_connection() leaves the old provider in place when the entry
    // has no provider id.
    open_provider_id_ = dams_[id].provider_id;
    open_connection(id);
    schedule_browse_state_save();
    // A logged-in connection is read if open_root asks for it. A listed one without a login gets a
    // tree without a read, and one that isn't listed gets no tree.
    if (has_connection(id))
        rebuild_folder_tree(open_root, false);
    else if (is_connection_listed(id))
        rebuild_folder_tree(false, false);
    else
        clear_folder_tree();
    emit providers_changed();
}

void nexo_store::open_provider(const QString& provider_id, bool open_root)
{
    const bool known = std::any_of(providers_.cbegin(), providers_.cend(),
                                   [&](const provider_item& item) { return item.id == provider_id; });
    if (!known)
        return;
    if (provider_id == open_provider_id_ && !open_connection_id_.isEmpty() &&
        dams_.value(open_connection_id_).provider_id == provider_id)
        return;
    if (refused_by_guard())
        return;
    stash_folder_tree();
    open_provider_id_ = provider_id;
    // The id can be empty. The provider is then open without a connection, and
    // login_open_connection() can start its first login.
    open_connection(ensure_connection_id(provider_id));
    schedule_browse_state_save();
    rebuild_folder_tree(open_root, false);
}

void nexo_store::login_open_connection(bool open_root)
{
    if (open_provider_id_.isEmpty()) {
        emit log_line(QStringLiteral("Select a provider first."));
        return;
    }
    if (has_connection(open_connection_id_))
        rebuild_folder_tree(open_root, false);
    else
        begin_connection_login(open_provider_id_, open_root, open_connection_id_);
}

void nexo_store::reconnect(const QString& id)
{
    select_connection(id, true);
    // The selection can fail because the id is unknown or a transfer is running. The ids then
    // differ, and no login starts for the wrong connection.
    if (id == open_connection_id_)
        login_open_connection(true);
}

void nexo_store::connect_available(const QString& provider_id)
{
    if (provider_id.isEmpty() || !nexo_client || current_operation != operation::none)
        return;
    // The provider is checked against the list only once there is one.
    if (!providers_.isEmpty() &&
        std::none_of(providers_.cbegin(), providers_.cend(),
                     [&](const provider_item& item) { return item.id == provider_id; }))
        return;
    if (refused_by_guard())
        return;
    // begin_connection_login() clears the tree without stashing it, so this has to come first.
    stash_folder_tree();
    begin_connection_login(provider_id, true, QString());
}

void nexo_store::begin_connection_login(const QString& provider_id, bool open_root,
                                        const QString& connection_id)
{
    if (!nexo_client || current_operation != operation::none || provider_id.isEmpty())
        return;
    operation_handle = nexo_client->login_provider(provider_id, QString(), connection_id);
    // Without a connection id there is no entry to attach the login to, so the method leaves
    // before it changes the open connection.
    if (!operation_handle || operation_handle->login_connection_id.isEmpty())
        return;
    const QString id = operation_handle->login_connection_id;
    open_provider_id_ = provider_id;
    // The entry must exist before open_connection(), which reads the provider from it, and before
    // the order is assigned.
    dams_[id].provider_id = provider_id;
    assign_missing_connection_order();
    open_connection(id);
    schedule_browse_state_save();
    emit providers_changed();
    clear_folder_tree();
    // Set before announce(), so that anything reading the store in response already finds the
    // login running.
    current_operation = operation::dam_login;
    announce();
    login_open_root = open_root;
    emit log_line(QStringLiteral("login_provider %1 … complete the login in the browser.").arg(provider_id));
    // Comes last, when everything the callbacks read, such as login_open_root, is in place.
    watch(
        operation_handle, QStringLiteral("login_provider"),
        [this](vel::nexo::handle*) { on_dam_login_success(); },
        [this](vel::nexo::handle* h) { on_dam_login_failure(h); }, false, true);
}

void nexo_store::on_dam_login_success()
{
    emit log_line(QStringLiteral("DAM session stored for %1.").arg(open_provider_id_));
    rebuild_folder_tree(login_open_root, false);
    emit providers_changed();
    end_operation(connector_state);
}

void nexo_store::on_dam_login_failure(vel::nexo::handle* h)
{
    // Without a Nexo session no DAM can be reached, so the whole provider list is closed and not
    // just this connection.
    if (!has_nexo_session()) {
        close_connection_and_providers();
        end_operation(nexo_state::none);
        clear_folder_tree();
        return;
    }
    // 404 and 410 count as the DAM being gone only if the request got through; a network error is
    // reported as a failed connection.
    const bool gone = h && h->error_kind != vel::nexo::request_error::network &&
                      (h->http_status == 404 || h->http_status == 410);
    emit cloud_error_occurred(gone ? cloud_error::dam_not_available : cloud_error::connection_failed);
    drop_pending_recent_folder();
    end_operation(nexo_state::ok);
    // The connection stays in the picker without a login, so its tree is rebuilt without a read.
    if (is_connection_listed(open_connection_id_) && !has_connection(open_connection_id_))
        rebuild_folder_tree(false, false);
}

void nexo_store::disconnect_connection(const QString& id)
{
    if (!dams_.contains(id) || refused_by_guard())
        return;
    const QString provider = dams_[id].provider_id;
    // The name is looked up before the entry is removed, because connections() builds its rows
    // from dams_.
    QString label;
    for (const connection_entry& row : connections())
        if (row.connection_id == id)
            label = row.name;
    if (label.isEmpty())
        label = provider_label(provider);
    const bool was_open = id == open_connection_id_;
    if (was_open) {
        drop_asset_query(false);
        open_connection_id_.clear();
    }
    // Removed here before the client is told, so code that runs in response to the client no
    // longer finds the entry.
    dams_.remove(id);
    if (nexo_client)
        nexo_client->remove_connection(id);
    prune_recent_folders();
    prune_recent_searches();
    // Another login to the same provider is preferred; any other logged-in connection comes
    // second.
    QString next = first_logged_in_connection(provider);
    emit log_line(QStringLiteral("Disconnected %1.").arg(label));
    if (was_open) {
        if (next.isEmpty())
            next = first_logged_in_connection(QString());
        if (!next.isEmpty()) {
            // select_connection() saves the browse state and emits providers_changed() itself, so
            // the method can return here.
            select_connection(next, true);
            return;
        }
        if (open_provider_id_ == provider)
            rebuild_folder_tree(false, false);
    }
    schedule_browse_state_save();
    emit providers_changed();
}

// Sends one small request per connection just to see whether its login still works. A good answer
// is ignored.
void nexo_store::check_connections()
{
    if (!nexo_client)
        return;
    for (const auto& row : nexo_client->connections()) {
        const QString id = row.id;
        watch(
            nexo_client->browse_folder(id, root_folder_id, 1, 1, {}), QStringLiteral("check DAM %1").arg(id),
            [](vel::nexo::handle*) {},
            [this, id](vel::nexo::handle* h) {
                // Only the DAM itself refusing the connection removes it; a rate limit or a
                // time-out says nothing about the login.
                const int status = h ? h->http_status : 0;
                // A 403 from the DAM removes the login, while a 403 from another source, a 500 or
                // a missing handle leaves it alone.
                if (!h || h->error_source != QLatin1String("integration") || status < 400 || status > 499 ||
                    status == 408 || status == 429)
                    return;
                // Only the client's connection goes. The entry in dams_ stays, so the row keeps
                // its name and place for a new login.
                if (nexo_client)
                    nexo_client->remove_connection(id);
                emit providers_changed();
                if (id == open_connection_id_)
                    rebuild_folder_tree(false, false);
            },
            false, false);
    }
}

void nexo_store::list_providers()
{
    if (!nexo_client) {
        end_operation(connector_state);
        return;
    }
    operation_handle = nexo_client->list_providers();
    watch(
        operation_handle, QStringLiteral("list_providers"),
        [this](vel::nexo::handle* h) { accept_provider_list(h->providers); },
        [this](vel::nexo::handle* h) {
            using vel::nexo::request_error;
            // No answer is kept apart from a refusal, because it tells nothing about the session.
            // A 401 counts as an auth problem, while a 500 is neither of the two.
            const bool no_answer = !h || h->error_kind == request_error::network || h->http_status <= 0;
            const bool auth_problem =
                h && (h->error_kind == request_error::nexo_session || h->http_status == 401 ||
                      h->http_status == 403 || h->error_code.contains(QLatin1String("access-token")) ||
                      h->error_code.contains(QLatin1String("partner")));
            reject_provider_list(no_answer, auth_problem);
        },
        false, true);
}

void nexo_store::accept_provider_list(const QList<vel::nexo::provider>& list)
{
    providers_.clear();
    if (list.isEmpty())
        emit log_line(QStringLiteral("No providers returned."));
    for (const vel::nexo::provider& p : list)
        if (!p.disabled_for_host && !p.unsupported && !p.login_only)
            providers_.append(item_from(p));
    // The provider used last comes first, then the first one the client is connected to.
    // sync_selected_provider() replaces the choice if the list doesn't have it.
    QString chosen = dams_.value(last_connection_id).provider_id;
    if (chosen.isEmpty() && nexo_client && !nexo_client->connected_providers().isEmpty())
        chosen = nexo_client->connected_providers().first();
    // Worked out before the stash and the new provider id, since it compares with the old state.
    // The tree is kept only if the provider stays the same and a root row is there.
    const bool keep_tree = chosen == open_provider_id_ && root_row_exists();
    stash_folder_tree();
    open_provider_id_ = chosen;
    sync_selected_provider();
    // Runs before ensure_connection_id(), so that the client's connections are already in dams_
    // with an order when one is picked.
    adopt_toolkit_connections();
    open_connection(ensure_connection_id(open_provider_id_));
    bind_recent_connection_ids();
    emit providers_changed();
    connector_state = nexo_state::ok;
    announce();
    rebuild_folder_tree(true, keep_tree);
    end_operation(nexo_state::ok);
}

void nexo_store::reject_provider_list(bool no_answer, bool auth_problem)
{
    // Only a restore that was clearly refused ends the saved session. The same refusal outside a
    // restore goes to the last branch and is reported as a failed connection.
    if (current_operation == operation::session_restore && !no_answer && auth_problem) {
        emit log_line(QStringLiteral("Saved Nexo session was rejected."));
        close_connection_and_providers();
        end_operation(nexo_state::none);
        clear_folder_tree();
    } else if (no_answer) {
        apply_connection_failed();
    } else {
        emit cloud_error_occurred(cloud_error::connection_failed);
        drop_pending_recent_folder();
        end_operation(nexo_state::none);
        clear_folder_tree();
    }
}

// Leaves dams_ and last_connection_id alone, so the next accepted provider list can lead back to
// the same connection. The callers clear the tree themselves, after end_operation().
void nexo_store::close_connection_and_providers()
{
    stash_folder_tree();
    providers_.clear();
    open_provider_id_.clear();
    drop_asset_query(false);
    open_connection_id_.clear();
    emit providers_changed();
}
