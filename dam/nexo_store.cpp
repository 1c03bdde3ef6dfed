// States, status, watched requests and the store's two long operations.
#include "nexo_store.h"

#include "connector/nexo_client.h"
#include "connector/nexo_session_state.h"

#include "vel/system/open_web_url.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSettings>
#include <QTimer>
#include <QUrl>

namespace {
Q_LOGGING_CATEGORY(store_log, "nexo.store")
}

// These keys name data already saved on users' machines; changing one makes the stored state
// unreachable.
const QString nexo_store::browse_state_settings_key = QStringLiteral("nexo/browse_state");
const QString nexo_store::recent_folders_settings_key = QStringLiteral("nexo/recent_cloud_folders");
const QString nexo_store::recent_searches_settings_key = QStringLiteral("nexo/recent_searches");
const QString nexo_store::show_only_images_settings_key = QStringLiteral("nexo/show_only_images");
const QString nexo_store::root_folder_id = QStringLiteral("root");

// Sets up the tree, then the client signals, then the saved lists. No session is restored here;
// that waits for restore_saved_state.
nexo_store::nexo_store(vel::nexo::client* client, QObject* parent) : QObject(parent), nexo_client(client)
{
    // The diagnostic lines go to the application log.
    connect(this, &nexo_store::log_line, this,
            [](const QString& line) { qCInfo(store_log).noquote() << line; });
    tree_model_ = make_tree_model();
    tree_selection_ = new QItemSelectionModel(tree_model_, this);
    // A running save timer means a browse state not yet written, which would be lost when the
    // event loop ends.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
        if (save_timer && save_timer->isActive())
            write_browse_state();
    });
    clear_folder_tree();
    // Connected after the first clear_folder_tree, so that building the initial tree does not
    // select a folder.
    connect(tree_selection_, &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // Changes made by the store itself set updating_tree and must not be taken for a user's
        // choice.
        if (updating_tree || !current.isValid())
            return;
        const QString id = current.data(folder_id_role).toString();
        // Rows without an id, or with a "nexo-path:" one, can be current without opening a folder.
        if (!id.isEmpty() && !id.startsWith(QLatin1String("nexo-path:")))
            select_folder(id, {}, {});
    });
    connect_client();
    load_recent_folders();
    load_recent_searches();
    show_only_images_ = nexo_store_state::load_show_only_images(QSettings(), show_only_images_settings_key);
}

// Covers a store destroyed without aboutToQuit. The timer can still be asked here, since QObject
// deletes children only after this body.
nexo_store::~nexo_store()
{
    if (save_timer && save_timer->isActive())
        write_browse_state();
}

void nexo_store::connect_client()
{
    if (!nexo_client)
        return;
    connect(nexo_client, &vel::nexo::client::login_redirect, this, &nexo_store::open_login);
    connect(nexo_client, &vel::nexo::client::provider_reauth_required, this,
            &nexo_store::on_provider_reauth_required);
    connect(nexo_client, &vel::nexo::client::nexo_reauth_required, this,
            &nexo_store::on_nexo_reauth_required);
    connect(nexo_client, &vel::nexo::client::nexo_session_changed, this,
            &nexo_store::on_nexo_session_changed);
    connect(nexo_client, &vel::nexo::client::session_state_changed, this,
            &nexo_store::on_session_state_changed);
}

void nexo_store::open_login(const QString& provider, const QUrl& url)
{
    // The query of a login page carries the login's state: it stays out of the log.
    emit log_line(QStringLiteral("Open login for %1: %2").arg(provider, url.toString(QUrl::RemoveQuery)));
    vel::open_web_url(url);
}

// Each report refreshes the provider list, but the tree changes only if the open connection is
// concerned: it is cleared during an operation and rebuilt otherwise.
void nexo_store::on_provider_reauth_required(const QString& connection_id)
{
    emit log_line(QStringLiteral("DAM connection needs login again: %1").arg(connection_id));
    emit providers_changed();
    if (connection_id != open_connection_id_)
        return;
    if (current_operation != operation::none)
        clear_folder_tree();
    else
        rebuild_folder_tree(false, false);
}

void nexo_store::on_nexo_reauth_required()
{
    emit log_line(QStringLiteral("Nexo session is no longer usable."));
    // A running operation is not ended here; only the state drops to none, and the operation's own
    // ending resets current_operation. When idle, the connection is closed and the state settled
    // at once.
    if (current_operation != operation::none) {
        connector_state = nexo_state::none;
        announce();
    } else {
        close_connection_and_providers();
        end_operation(nexo_state::none);
    }
    clear_folder_tree();
}

// A session that appears while idle starts a restore unless the state is already ok; one that
// vanishes while idle closes everything. During an operation nothing happens, so that its own
// steps are not disturbed.
void nexo_store::on_nexo_session_changed()
{
    if (has_nexo_session()) {
        if (current_operation == operation::none && connector_state != nexo_state::ok)
            restore_session();
    } else if (current_operation == operation::none) {
        close_connection_and_providers();
        end_operation(nexo_state::none);
        clear_folder_tree();
    }
}

// Saves the client's state at each change, so the next start can restore it. The log tells only
// whether a session is set, not its content.
void nexo_store::on_session_state_changed(const QVariantMap& state)
{
    QSettings settings;
    vel::nexo::save_session_state(settings, vel::nexo::client::default_session_state_settings_key, state);
    emit log_line(
        QStringLiteral("session state saved: nexo=%1 providers=%2")
            .arg(has_nexo_session() ? QStringLiteral("<set>") : QStringLiteral("<empty>"), providers_text()));
    emit actions_changed();
}

QString nexo_store::providers_text() const
{
    const QStringList ids = nexo_client ? nexo_client->connected_providers() : QStringList();
    return ids.isEmpty() ? QStringLiteral("(none)") : ids.join(QStringLiteral(", "));
}

bool nexo_store::has_nexo_session() const
{
    return nexo_client && nexo_client->has_nexo_session();
}

// True only for a connection the client holds. An empty id, as when nothing is open, gives false
// without asking the client.
bool nexo_store::has_connection(const QString& id) const
{
    return nexo_client && !id.isEmpty() && nexo_client->has_connection(id);
}

bool nexo_store::root_row_exists() const
{
    return find_folder_item(nullptr, root_folder_id) != nullptr;
}

// Call this after changing current_operation or connector_state, as both feed status() and
// listeners learn of the change through these signals.
void nexo_store::announce()
{
    announce_folder_state();
    emit actions_changed();
    emit status_changed();
}

// Picks the one reason that stands between the user and the folders. The order matters: a login or
// restore in progress hides the session state, and the session is judged before the connection.
nexo_store::screen::access nexo_store::access_now() const
{
    using access = screen::access;
    if (current_operation == operation::nexo_login)
        return access::logging_in;
    // With a root row already in the tree, a refresh falls through to the tests below, so the
    // folders stay on screen instead of the restoring text.
    if (current_operation == operation::session_restore && !root_row_exists())
        return access::restoring;
    if (connector_state == nexo_state::none)
        return access::no_session;
    if (connector_state == nexo_state::unconfirmed)
        return has_nexo_session() ? access::unconfirmed : access::no_session;
    if (current_operation == operation::dam_login)
        return access::browser_login;
    // Listed but not held by the client means that the connection exists and its login has lapsed.
    if (is_connection_listed(open_connection_id_) && !has_connection(open_connection_id_))
        return access::login_needed;
    return has_connection(open_connection_id_) ? access::ready : access::no_connection;
}

// Computes a snapshot from the current members and stores nothing, so the flags cannot drift
// apart. Later fields build on earlier ones; keep the order.
nexo_store::screen nexo_store::status() const
{
    using s = screen;
    screen out;
    if (current_operation == operation::nexo_login)
        out.session_state = s::session::logging_in;
    else if (current_operation == operation::session_restore)
        out.session_state = s::session::restoring;
    else if (connector_state == nexo_state::ok)
        out.session_state = s::session::ready;
    else if (connector_state == nexo_state::unconfirmed)
        out.session_state = s::session::unconfirmed;
    out.access_state = access_now();
    // Unconfirmed means that the service could not be reached, so a stored session still counts as
    // signed in.
    out.signed_in =
        connector_state == nexo_state::unconfirmed ? has_nexo_session() : connector_state == nexo_state::ok;
    out.idle = current_operation == operation::none;
    // A restore is not reported as a busy login; during a browser login for a DAM the session can
    // be ready while this phase is busy.
    if (!out.idle && out.session_state != s::session::restoring)
        out.login = s::login_phase::busy;
    else if (out.session_state != s::session::unconfirmed && out.signed_in)
        out.login = s::login_phase::signed_in;
    out.can_browse = out.session_state != s::session::unconfirmed && out.signed_in && out.idle;
    out.connection_logged_in = has_connection(open_connection_id_);
    // The tree stays usable during a restore, though can_browse is false then because an operation
    // is running.
    out.tree_enabled = (out.can_browse || out.session_state == s::session::restoring) &&
                       out.access_state == s::access::ready;
    out.busy = out.session_state == s::session::restoring || is_tree_loading();
    // A search query pages by its own flags, a folder by its listing. In both cases more is
    // offered only when nothing is loading, the end is not reached and the last page did not fail
    // or stall.
    if (has_asset_query())
        out.more_pages = query_.handle && !query_.running && !query_.loading_more && !query_.complete &&
                         !query_.more_failed;
    else
        out.more_pages = has_more_assets() && !listings.value(open_folder_id()).stalled &&
                         !listings.value(open_folder_id()).complete && !is_loading_listing();
    out.listing_state = listing_now(out);
    return out;
}

// Chooses what the asset area shows. Access problems come first, then an active query, then the
// open folder, so an older folder state cannot cover a missing login.
nexo_store::screen::listing nexo_store::listing_now(const screen& s) const
{
    using listing = screen::listing;
    // Indexed by the numeric value of screen::access, so a value added or moved in that enum needs
    // the same change here.
    static const listing by_access[] = {listing::loading,           listing::loading, listing::signed_out,
                                        listing::connection_failed, listing::loading, listing::login_needed,
                                        listing::no_connection};
    if (s.access_state != screen::access::ready)
        return by_access[int(s.access_state)];
    if (has_asset_query()) {
        if (query_.running)
            return listing::loading;
        if (query_.failed)
            return query_.rejected ? listing::failed : listing::connection_failed;
        if (query_.assets.isEmpty())
            return listing::empty;
        // While more pages load, results already visible stay on screen; if the image filter hides
        // all of them, plain loading is shown instead.
        if (query_.loading_more)
            return any_visible(query_.assets) ? listing::loading_more : listing::loading;
        return any_visible(query_.assets) ? listing::shown : listing::no_images;
    }
    const int state = open_folder_state();
    // As used here, folder state 1 is a first load, 2 a further page and 3 a failure; other values
    // are judged by the assets alone.
    if (s.session_state == screen::session::restoring || state == 1)
        return listing::loading;
    if (state == 3)
        return listing::failed;
    const QList<vel::nexo::asset> assets = open_folder_assets();
    if (state == 2)
        return any_visible(assets) ? listing::loading_more : listing::loading;
    if (assets.isEmpty())
        return listing::empty;
    // Assets exist but the filter hides them all: this is told apart from an empty folder.
    return any_visible(assets) ? listing::shown : listing::no_images;
}

QString nexo_store::access_text(screen::access access) const
{
    switch (access) {
    case screen::access::logging_in:
        return tr("Logging in to Nexo…");
    case screen::access::restoring:
        return tr("Restoring last DAM and folders…");
    case screen::access::no_session:
        return tr("Log in to Nexo to start.");
    case screen::access::unconfirmed:
        return tr("Connection failed.");
    case screen::access::browser_login:
        return tr("Complete the login in the browser.");
    case screen::access::login_needed:
        return login_text();
    case screen::access::no_connection:
        return tr("Connect a DAM to browse folders.");
    case screen::access::ready:
        break;
    }
    return {};
}

// Unconfirmed counts as ready while a session is stored, so the picker can still be filled when
// the service was unreachable.
bool nexo_store::is_nexo_ready() const
{
    return connector_state == nexo_state::ok ||
           (connector_state == nexo_state::unconfirmed && has_nexo_session());
}

// Separates "this path is gone" from "the service cannot answer now". Only a 4xx that is not about
// login, rate or access remains as path_not_available: 404 without a special code is one, while
// 401, 429 and 503 are connection failures, and so is a null handle.
nexo_store::cloud_error nexo_store::classify_answer(const vel::nexo::handle* h)
{
    using vel::nexo::request_error;
    if (!h || h->error_kind == request_error::network || h->http_status <= 0)
        return cloud_error::connection_failed;
    if (h->error_kind == request_error::nexo_session || h->error_kind == request_error::provider_session)
        return cloud_error::connection_failed;
    const int status = h->http_status;
    if (status == 429 || status >= 500 || status == 401 || status == 403)
        return cloud_error::connection_failed;
    // These codes concern access to the service rather than the requested path, so they count as
    // connection failures even with a 4xx status.
    if (h->error_code.contains(QLatin1String("access-token")) ||
        h->error_code.contains(QLatin1String("partner")))
        return cloud_error::connection_failed;
    return status >= 400 && status <= 499 ? cloud_error::path_not_available : cloud_error::connection_failed;
}

// Leaves the unconfirmed state once an answer proves that the service was reached. Even an error
// does so if it concerns the path: a 404 confirms the session, a 503 does not.
void nexo_store::note_nexo_answer(const vel::nexo::handle* h)
{
    if (!h || connector_state != nexo_state::unconfirmed)
        return;
    if (h->error_kind != vel::nexo::request_error::none &&
        classify_answer(h) == cloud_error::connection_failed)
        return;
    connector_state = has_nexo_session() ? nexo_state::ok : nexo_state::none;
    announce();
}

// Ties a request to its callbacks, logging and cleanup. The handle is deleted after each ending
// unless keep_handle is set, which applies to success only; whoever sets it must release the
// handle. A null handle is ignored and calls neither callback.
void nexo_store::watch(QPointer<vel::nexo::handle> h, const QString& tag,
                       const std::function<void(vel::nexo::handle*)>& on_success,
                       const std::function<void(vel::nexo::handle*)>& on_failure, bool keep_handle,
                       bool report_progress)
{
    using vel::nexo::handle;
    if (!h)
        return;
    if (report_progress)
        connect(h, &handle::progress, this,
                [this](handle*, qint64 received, qint64 total) { emit load_progress(received, total); });
    connect(h, &handle::succeeded, this, [this, tag, on_success, keep_handle, report_progress](handle* done) {
        // The pair -1, -1 tells listeners that no transfer is in progress.
        if (report_progress)
            emit load_progress(-1, -1);
        emit log_line(QStringLiteral("%1 ok (HTTP %2)").arg(tag).arg(done->http_status));
        // Confirm the session before the callback, so that it already sees the updated state.
        note_nexo_answer(done);
        on_success(done);
        // The callback may have started the next request, so the member is cleared only if it
        // still points to this handle.
        if (operation_handle == done)
            operation_handle.clear();
        if (!keep_handle)
            done->deleteLater();
    });
    // Shared by failure and cancellation. Only a failure carries an answer that can say something
    // about the session, hence the flag.
    auto end_badly = [this, on_failure](handle* done, const QString& line, bool answered) {
        emit load_progress(-1, -1);
        emit log_line(line);
        if (answered)
            note_nexo_answer(done);
        if (operation_handle == done)
            operation_handle.clear();
        // Deletion waits for the event loop, so on_failure can still read the handle below but
        // must not keep it.
        done->deleteLater();
        if (on_failure)
            on_failure(done);
    };
    connect(h, &handle::failed, this, [tag, end_badly](handle* done) {
        end_badly(done,
                  QStringLiteral("%1 failed: error=%2 HTTP %3 code=%4 text=%5")
                      .arg(tag)
                      .arg(int(done->error_kind))
                      .arg(done->http_status)
                      .arg(done->error_code, done->error_message),
                  true);
    });
    connect(h, &handle::cancelled, this, [tag, end_badly](handle* done) {
        end_badly(done, QStringLiteral("%1 cancelled").arg(tag), false);
    });
}

// Closes the current operation and sets the state. Both are changed before announce(), so
// listeners see the finished state.
void nexo_store::end_operation(nexo_state state)
{
    const operation previous_operation = current_operation;
    const nexo_state previous_state = connector_state;
    current_operation = operation::none;
    connector_state = state;
    announce();
    // A recent folder chosen earlier may have been waiting. It is tried when an operation really
    // ended or the state has just become ok, not on repeated calls while idle.
    if (previous_operation != operation::none ||
        (previous_state != nexo_state::ok && state == nexo_state::ok))
        open_pending_recent_folder();
}

// Drops the running login or restore and falls back to what the stored session allows: ok with
// one, none without.
void nexo_store::cancel_operation()
{
    if (current_operation == operation::none)
        return;
    emit log_line(QStringLiteral("Login cancelled."));
    if (operation_handle) {
        vel::nexo::handle* h = operation_handle;
        // Clear the member and cut the connections before deleting, so that no ending of this
        // handle reaches the callbacks of watch().
        operation_handle.clear();
        disconnect(h, nullptr, this, nullptr);
        delete h;
    }
    const bool signed_in = has_nexo_session();
    end_operation(signed_in ? nexo_state::ok : nexo_state::none);
    // The open connection is still known but its login was not completed, so the tree is rebuilt
    // to match.
    if (is_connection_listed(open_connection_id_) && !has_connection(open_connection_id_))
        rebuild_folder_tree(false, false);
    if (!signed_in)
        clear_folder_tree();
}

void nexo_store::login_nexo()
{
    if (!nexo_client || current_operation != operation::none)
        return;
    close_connection_and_providers();
    end_operation(nexo_state::none);
    clear_folder_tree();
}

// Loads the browse state before the session restore, so that the restore can use it.
void nexo_store::restore_saved_state()
{
    load_browse_state();
    if (current_operation == operation::none && connector_state != nexo_state::ok)
        restore_session();
}

// Needs a stored session and does nothing without one. The operation is begun before the two
// requests, so their answers find session_restore set.
void nexo_store::restore_session()
{
    if (!has_nexo_session())
        return;
    emit log_line(QStringLiteral("Restored session: base=%1 providers=%2")
                      .arg(nexo_client->base_url(), providers_text()));
    begin_session_restore();
    check_connections();
    list_providers();
}

// Ignored while an operation runs, so two restores or logins cannot overlap.
void nexo_store::refresh_session()
{
    if (current_operation == operation::none)
        restore_session();
}

void nexo_store::begin_session_restore()
{
    current_operation = operation::session_restore;
    announce();
    // An existing tree stays during a refresh; access_now relies on its root row to keep showing
    // the folders.
    if (!root_row_exists())
        clear_folder_tree();
}

// Ends the operation as unconfirmed, which keeps a stored session for a later try instead of
// signing out.
void nexo_store::apply_connection_failed()
{
    emit cloud_error_occurred(cloud_error::connection_failed);
    // Must precede end_operation, which would otherwise try to open the pending folder over the
    // failed connection.
    drop_pending_recent_folder();
    end_operation(nexo_state::unconfirmed);
    drop_asset_query(false);
    publish_browse_result(QString(), {}, {}, false, true);
}

// Returns true when running transfers forbid a switch and has then already told listeners; the
// caller only needs to stop.
bool nexo_store::refused_by_guard()
{
    if (!transfers_running())
        return false;
    emit cloud_switch_refused();
    return true;
}

void nexo_store::set_transfer_guard(std::function<bool()> guard)
{
    transfer_guard = std::move(guard);
}

void nexo_store::append_log(const QString& line)
{
    if (!line.isEmpty())
        emit log_line(line);
}
