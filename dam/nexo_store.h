/*
 * Holds the state of the DAM browser in one QObject and drives the cloud requests that change it.
 * Requests go to the connector client and come back as handles; watch() passes each answer to a
 * callback, which updates the fields and then tells the widgets through signals. A provider is a
 * kind of DAM and a connection is one login to it, so several connections can share a provider.
 * The long operations share one slot, current_operation, and a DAM login starts only while that
 * slot is empty.
 */
#pragma once

#include "connector/nexo_asset.h"
#include "connector/nexo_client.h"
#include "connector/nexo_folder.h"
#include "connector/nexo_handle.h"
#include "connector/nexo_provider.h"
#include "connector/nexo_search_filter.h"
#include "nexo_store_state.h"

#include <QHash>
#include <QItemSelectionModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>

#include <functional>

class QStandardItem;
// QTimer and QUrl appear here only as a pointer and a reference, so a declaration is enough. A
// source file that uses their members has to include the headers itself.
class QTimer;
class QUrl;

// The model and controller of the DAM browser: which connector session and DAM
// connection are usable and open, the folder tree, the browse state and the
// recents. It draws nothing and shows no message; widgets read status() and its
// accessors, follow its signals, and change its state only through its operations.
class nexo_store : public QObject
{
    Q_OBJECT

public:
    // The reason sent with cloud_error_occurred(). While the Nexo session holds, a DAM login that
    // fails with status 404 or 410 gives dam_not_available, and one that fails with 500 or without
    // a handle gives connection_failed.
    enum class cloud_error { path_not_available = 0, dam_not_available = 1, connection_failed = 2 };
    Q_ENUM(cloud_error)
    enum class nexo_state { none = 0, ok = 1, unconfirmed = 2 };
    // One field holds the running operation, so two can't be recorded at once. end_operation()
    // closes it and takes the connector state that results.
    enum class operation { none = 0, nexo_login = 1, session_restore = 2, dam_login = 3 };
    enum class search_scope { connection = 0, open_folder = 1 };

    // What the widgets show, computed afresh on every call.
    struct screen
    {
        enum class session { none = 0, logging_in = 1, restoring = 2, ready = 3, unconfirmed = 4 };
        enum class login_phase { signed_out = 0, busy = 1, signed_in = 2 };
        enum class access {
            logging_in = 0,
            restoring = 1,
            no_session = 2,
            unconfirmed = 3,
            browser_login = 4,
            login_needed = 5,
            no_connection = 6,
            ready = 7
        };
        enum class listing {
            signed_out = 0,
            no_connection = 1,
            loading = 2,
            loading_more = 3,
            shown = 4,
            empty = 5,
            no_images = 6,
            failed = 7,
            connection_failed = 8,
            login_needed = 9
        };
        // The defaults describe a store that is signed out, idle and has nothing to browse. idle
        // is the only flag that starts as true.
        session session_state = session::none;
        login_phase login = login_phase::signed_out;
        access access_state = access::no_session;
        listing listing_state = listing::signed_out;
        bool signed_in = false;
        bool idle = true;
        bool can_browse = false;
        bool connection_logged_in = false;
        bool tree_enabled = false;
        bool busy = false;
        bool more_pages = false;
    };

    // A provider from the client's list, cut down to what the store uses. item_from() fills it;
    // providers that are disabled for the host, unsupported or for login only are left out before
    // that.
    struct provider_item
    {
        QString id;
        // Falls back to the id when the provider has no name.
        QString label;
        // is_provider_accepting_uploads() returns this flag for a listed provider, but returns
        // true for one that isn't in the list.
        bool direct_access_helper = false;
        bool asset_search = false;
        bool supports_parent_id = false;
        bool always_search_in_folder = false;
        bool similar_search = false;
        bool folder_navigation_disabled = false;
        QString help;
    };

    // One row of the DAM picker: a connection, or a bare provider row (no connection id).
    struct connection_entry
    {
        QString provider_id;
        QString connection_id;
        // For a connection this is the custom name if there is one, else the automatic name. For a
        // bare provider row it is the provider's label.
        QString name;
        // In a connection row login_needed is the opposite of logged_in. In a bare provider row
        // both are false, because there is no connection to log in to yet.
        bool logged_in = false;
        bool login_needed = false;
    };

    // A recent folder that waits to be opened, with its own provider and connection ids rather
    // than the open ones. A failed DAM login drops it while the Nexo session holds, so that a
    // later login doesn't jump to it.
    struct pending_folder
    {
        QString provider_id;
        QString connection_id;
        QString folder_id;
        QStringList folder_id_path;
        QString folder_path;
        bool login_tried = false;
    };

    static const QString browse_state_settings_key;
    static const QString recent_folders_settings_key;
    static const QString recent_searches_settings_key;
    // Data roles of the tree rows. Qt keeps the roles below Qt::UserRole for itself, and the two
    // values must differ or one would overwrite the other on the same row.
    static constexpr int folder_id_role = Qt::UserRole;
    static constexpr int children_loaded_role = Qt::UserRole + 1;

    nexo_store(vel::nexo::client* client, QObject* parent = nullptr);
    ~nexo_store() override;

    // States, status and the two long operations (nexo_store.cpp).
    screen status() const;
    QString access_text(screen::access access) const;
    bool is_nexo_ready() const;
    static cloud_error classify_answer(const vel::nexo::handle* h);
    // Failure callbacks in the connection code allow for a null handle. The success callback of
    // list_providers() reads the handle without a test, so success has to mean that the handle is
    // still there.
    void watch(QPointer<vel::nexo::handle> h, const QString& tag,
               const std::function<void(vel::nexo::handle*)>& on_success,
               const std::function<void(vel::nexo::handle*)>& on_failure, bool keep_handle,
               bool report_progress);
    void cancel_operation();
    // Resets the store for a new connector login; the session itself comes from the client's owner.
    void login_nexo();
    void restore_saved_state();
    void refresh_session();
    void apply_connection_failed();
    // Without a guard no transfer counts as running. select_connection(), connect_available() and
    // disconnect_connection() ask refused_by_guard() before they change anything, so a refused
    // switch leaves the open connection as it was.
    void set_transfer_guard(std::function<bool()> guard);
    void append_log(const QString& line);
    operation current() const { return current_operation; }
    nexo_state connector() const { return connector_state; }

    // Connections and providers (nexo_store_connections.cpp).
    QList<connection_entry> connections() const;
    // Includes connections whose provider is not in the list; connections() leaves those out.
    QStringList ordered_connection_ids() const;
    // Empty for a connection that isn't listed. The name is worked out together with all the
    // others, because the names must not clash.
    QString automatic_connection_name(const QString& id) const;
    bool is_connection_listed(const QString& id) const;
    bool is_login_needed(const QString& id) const;
    provider_item selected_provider_item() const;
    QString open_connection_label() const;
    QString login_text() const;
    QString last_connection_provider() const;
    bool is_provider_accepting_uploads(const QString& provider_id) const;
    bool is_connection_name_free(const QString& id, const QString& name) const;
    // open_root counts only when the connection is logged in. Without a login the tree is rebuilt
    // without a read, or cleared if the connection isn't listed.
    void select_connection(const QString& id, bool open_root);
    void reconnect(const QString& id);
    // Asks for a new connection even when the provider already has one. To renew the login of an
    // existing connection, use reconnect().
    void connect_available(const QString& provider_id);
    void disconnect_connection(const QString& id);
    void set_connection_name(const QString& id, const QString& name);
    // Adds the client's connections that dams_ lacks and leaves known entries alone, so their
    // names and order stay. accept_provider_list() runs it before it picks the connection to open.
    void adopt_toolkit_connections();

    // Browse state and recents (nexo_store_recents.cpp).
    void load_browse_state();
    void write_browse_state();
    void load_recent_folders();
    void save_recent_folders();
    void load_recent_searches();
    void save_recent_searches();
    void add_recent_folder(const QString& provider_id, const QString& folder_id, const QString& folder_path);
    void remember_search(const QString& text, search_scope scope);
    void clear_recent_searches(const QString& key);
    QString folder_display_path(const QString& folder_id) const;
    QStringList ids_for_names(const QStringList& names, const QString& folder_id,
                              const QStringList& id_path) const;
    void open_recent_folder(const QString& provider_id, const QString& folder_id,
                            const QStringList& folder_id_path, const QString& folder_path,
                            const QString& connection_id);
    void set_show_only_images(bool value);

    // Folder listings and paging (nexo_store_listing.cpp).
    const nexo_store_state::dam_state& open_state() const;
    QString open_folder_id() const;
    int open_folder_state() const;
    void select_folder(const QString& folder_id, const QStringList& id_path, const QString& display_path);
    void read_folder(const QString& folder_id, bool show);
    void load_next_page();
    bool reread_open_folder();
    // Stores the id as given, with no check and no signal.
    void set_shown_bar_folder(const QString& folder_id) { shown_bar_folder = folder_id; }
    QList<vel::nexo::asset> open_folder_assets() const;
    int shown_asset_count() const;
    bool is_open_folder_complete() const;
    bool is_open_folder_final() const;
    bool is_loading_listing() const;
    bool is_tree_loading() const;
    // Gives 0 for a folder without a counter. value() adds no entry, so asking doesn't change
    // read_serials.
    int n_open_folder_reads() const { return read_serials.value(open_folder_id(), 0); }
    void clear_folder_loading();

    // The folder tree (nexo_store_tree.cpp).
    void rebuild_folder_tree(bool read, bool keep_if_root);
    void set_folder_expanded(const QString& folder_id, bool expanded);
    QModelIndex index_for_folder(const QString& folder_id) const;
    QString folder_id_of(const QModelIndex& index) const;
    QString tree_placeholder() const;
    // The store is changing the tree model or its selection itself.
    bool is_updating_tree() const { return updating_tree; }

    // Asset queries: a text search, a filter selection, or both, in place of the folder listing
    // (nexo_store_query.cpp); changes to one listed asset (nexo_store_edits.cpp).
    struct asset_query
    {
        QString text;
        search_scope scope = search_scope::open_folder;
        QStringList filter_ids;
        // The query keeps its own connection and folder ids beside the open ones.
        // open_connection() and disconnect_connection() drop the query before they change the open
        // connection, while the two still belong together.
        QString connection_id;
        QString folder_id;
        // Becomes null by itself when the handle is deleted, so test it before use.
        QPointer<vel::nexo::handle> handle;
        QList<vel::nexo::asset> assets;
        QList<vel::nexo::search_filter> filters;
        int total = 0;
        int generation = 0;
        bool running = false;
        bool loading_more = false;
        bool complete = false;
        bool more_failed = false;
        bool failed = false;
        bool rejected = false;
    };

    // Text or filters alone are enough: with the text cleared and one filter id still chosen,
    // there is still a query.
    bool has_asset_query() const { return !query_.text.isEmpty() || !query_.filter_ids.isEmpty(); }
    bool set_search_text(const QString& text, search_scope scope);
    bool clear_asset_query();
    QList<vel::nexo::search_filter> available_filters() const;
    QStringList filter_ids_after_pick(const QString& option_id) const;
    bool set_filter_ids(const QStringList& ids);
    bool refresh_shown_assets();
    QString chosen_rendition(const QString& connection_id, const QString& asset_id) const;
    void set_chosen_rendition(const QString& connection_id, const QString& asset_id, const QString& rendition_id);
    QList<vel::nexo::asset> shown_assets() const;
    bool is_shown_listing_complete() const;
    bool is_shown_listing_final() const;
    void rename_listed_asset(const QString& connection_id, const QString& asset_id, const QString& new_name);
    void remove_listed_asset(const QString& connection_id, const QString& asset_id);
    void fetch_listed_asset(const QString& connection_id, const QString& asset_id);
    void reread_asset_listings(const QString& connection_id, const QString& asset_id);

    // What the widgets and the window read; the store alone changes it.
    const asset_query& query() const { return query_; }
    QStandardItemModel* tree_model() const { return tree_model_; }
    QItemSelectionModel* tree_selection() const { return tree_selection_; }
    // The references lead to the live containers. An operation can change them, as
    // accept_provider_list() does when it clears the provider list, so copy a container before
    // calling operations while looping over it.
    const QHash<QString, nexo_store_state::dam_state>& dams() const { return dams_; }
    const QList<provider_item>& providers() const { return providers_; }
    const QString& open_provider_id() const { return open_provider_id_; }
    const QString& open_connection_id() const { return open_connection_id_; }
    const QList<nexo_store_state::recent_folder>& recent_folders() const { return recent_folders_; }
    const QHash<QString, QStringList>& recent_searches() const { return recent_searches_; }
    bool show_only_images() const { return show_only_images_; }
    const pending_folder& pending_recent_folder() const { return pending_recent_folder_; }
    // Display path of the folder that failed to open, for the bar's error text.
    const QString& error_path() const { return error_path_; }
    // Delay of the browse-state save after the last change; tests may shorten it.
    void set_save_delay(int ms) { save_delay_ms = ms; }

signals:
    void log_line(const QString& line);
    void status_changed();
    void actions_changed();
    // Also sent when a connection is selected, renamed, logged in or removed, because each of
    // these can change the rows of connections().
    void providers_changed();
    void folder_expand_changed(const QString& folder_id, bool expanded);
    void browse_result(const QString& connection_id, const QList<vel::nexo::folder>& folders,
                       const QList<vel::nexo::asset>& assets, bool append, bool listing_complete);
    void loading_more_changed(bool loading);
    void listed_asset_changed(const QString& connection_id, const QString& asset_id, bool is_read_again);
    void tree_loading_changed(bool loading);
    void load_progress(qint64 bytes_received, qint64 bytes_total);
    void recent_folders_changed();
    // The type is written in full because moc records signal arguments as text, and string-based
    // connections compare that text.
    void cloud_error_occurred(nexo_store::cloud_error error);
    void asset_query_changed();
    void cloud_switch_refused();

private:
    static const QString show_only_images_settings_key;
    // The same root id serves for every connection. That lets check_connections() send a test
    // request to each one without knowing its folders.
    static const QString root_folder_id;

    // States, status and the two long operations.
    void connect_client();
    void open_login(const QString& provider, const QUrl& url);
    void on_nexo_session_changed();
    void on_nexo_reauth_required();
    void on_provider_reauth_required(const QString& connection_id);
    void on_session_state_changed(const QVariantMap& state);
    void announce();
    void note_nexo_answer(const vel::nexo::handle* h);
    // Callers pass connector_state back when the outcome says nothing new about the connector, as
    // after a successful DAM login.
    void end_operation(nexo_state state);
    void restore_session();
    void begin_session_restore();
    // The guard itself is tested first, because calling an empty std::function throws
    // std::bad_function_call.
    bool transfers_running() const { return transfer_guard && transfer_guard(); }
    bool refused_by_guard();
    bool has_nexo_session() const;
    // This decides logged_in in connections(). An entry in dams_ is not enough, since entries stay
    // when a login is lost.
    bool has_connection(const QString& id) const;
    QString providers_text() const;
    screen::access access_now() const;
    screen::listing listing_now(const screen& s) const;
    bool root_row_exists() const;

    // Connections and providers.
    QString provider_label(const QString& provider_id) const;
    QHash<QString, QString> automatic_connection_names() const;
    // Can return a connection without a login, unlike first_logged_in_connection(), so that the
    // one used last can be offered for a new login.
    QString connection_id_for_provider(const QString& provider_id) const;
    QString earliest_connection_id(const QString& provider_id) const;
    QString first_logged_in_connection(const QString& provider_id) const;
    void open_connection(const QString& id);
    void open_provider(const QString& provider_id, bool open_root);
    void login_open_connection(bool open_root);
    // An empty connection_id asks for a new connection, a known id for a new login to that one.
    // Either way the store goes on with the id that the handle reports.
    void begin_connection_login(const QString& provider_id, bool open_root, const QString& connection_id);
    void on_dam_login_success();
    void on_dam_login_failure(vel::nexo::handle* h);
    // Not const, because it can add an entry to dams_ for a connection that so far only the client
    // knows.
    QString ensure_connection_id(const QString& provider_id);
    // Call this after adding entries to dams_. An order below 1 counts as not placed, and such an
    // entry would sort ahead of the placed ones.
    void assign_missing_connection_order();
    void sync_selected_provider();
    void check_connections();
    void list_providers();
    void accept_provider_list(const QList<vel::nexo::provider>& list);
    void reject_provider_list(bool no_answer, bool auth_problem);
    void close_connection_and_providers();

    // Browse state and recents.
    void schedule_browse_state_save();
    void prune_recent_folders();
    void prune_recent_searches();
    void bind_recent_connection_ids();
    // True when the entry named a connection as its provider and now names both rightly.
    bool repair_recent_provider(nexo_store_state::recent_folder& entry) const;
    QStringList folder_name_path_for(const QString& folder_id) const;
    QStringList folder_id_path_for(const QString& folder_id) const;
    QString display_path_for_folder(const QString& folder_id) const;
    void open_pending_recent_folder();
    void fail_pending_folder();
    void drop_pending_recent_folder();
    void finish_pending_recent_folder_if_shown();

    // Folder listings and paging.
    struct folder_listing
    {
        QList<vel::nexo::folder> folders;
        QList<vel::nexo::asset> assets;
        QList<vel::nexo::search_filter> filters;
        int total = 0;
        bool complete = false;
        bool stalled = false;
    };
    void announce_folder_state();
    void set_open_folder_id(const QString& folder_id);
    void show_open_folder();
    void publish_browse_result(const QString& connection_id, const QList<vel::nexo::folder>& folders,
                               const QList<vel::nexo::asset>& assets, bool append, bool listing_complete);
    void show_open_folder_error(cloud_error error);
    bool has_more_assets() const;
    bool is_listing_fetch_needed(const QString& folder_id) const;
    void drop_folder_last_page();
    bool any_visible(const QList<vel::nexo::asset>& assets) const;
    // Fills serial and answer_generation for the caller. on_first_page() and reject_folder_read()
    // take them back with the answer, so that is_current_answer() can tell a late answer from the
    // current one.
    bool begin_folder_read(const QString& folder_id, bool show, int& serial, int& answer_generation);
    void on_first_page(vel::nexo::handle* page, const QString& connection, const QString& folder_id,
                       int answer_generation, int serial);
    void save_first_folder_page(const QString& connection_id, const QString& folder_id,
                                const QList<vel::nexo::folder>& folders,
                                const QList<vel::nexo::asset>& assets,
                                const QList<vel::nexo::search_filter>& filters, int total, bool complete);
    void fetch_next_folder_page(vel::nexo::handle* page, const QString& connection_id,
                                const QString& folder_id, int serial, bool announce);
    void on_next_page(vel::nexo::handle* next, const QString& connection_id, const QString& folder_id,
                      int serial, bool from_first);
    QList<vel::nexo::asset> drop_listed_assets(const QString& folder_id,
                                               const QList<vel::nexo::asset>& assets) const;
    void save_next_folder_page(const QString& connection_id, const QString& folder_id,
                               const QList<vel::nexo::folder>& folders, const QList<vel::nexo::asset>& assets,
                               bool complete);
    void finish_folder_listing(const QString& folder_id, vel::nexo::handle* page);
    void stall_folder_listing(const QString& folder_id);
    void pump_queued_reread(const QString& folder_id);
    void publish_folder_listing(const QString& connection_id, const QString& folder_id, bool show);
    void reject_folder_read(const QString& connection_id, const QString& folder_id, int answer_generation,
                            int serial, cloud_error error);
    // The set to change is passed in by reference, so one helper can serve several sets;
    // reading_folders, paging_folders and queued_rereads all have this type.
    void set_folder_mark(QSet<QString>& marks, const QString& folder_id, bool on);
    void set_folder_loading(const QString& folder_id, bool on);
    void set_folder_paging(const QString& folder_id, bool on);
    void mark_next_page_loading(const QString& folder_id, bool announce);
    void keep_folder_last_page(vel::nexo::handle* page, const QString& folder_id);
    void release_page(vel::nexo::handle* page);
    void delete_unless_kept(vel::nexo::handle* page);
    bool is_current_answer(int answer_generation, const QString& connection_id, const QString& folder_id,
                           int serial) const;

    // The folder tree.
    QStandardItemModel* make_tree_model();
    void clear_folder_tree();
    void stash_folder_tree();
    // Rows belong to the tree model and are deleted with it or when they are removed, so don't
    // keep the returned pointer across a rebuild.
    QStandardItem* find_folder_item(QStandardItem* start, const QString& folder_id) const;
    void populate_folder_children(const QString& folder_id, const QList<vel::nexo::folder>& folders);
    void update_tree_from_listing(const QString& folder_id);
    void reselect_open_folder();
    void reapply_expansion_at(QStandardItem* row);
    void reapply_expansions();
    void load_expanded_folders();
    void reveal_open_folder();
    bool resolve_reveal_step(QStandardItem* parent, int index);
    QStandardItem* find_or_add_reveal_row(QStandardItem* parent, int index);
    QStandardItem* ensure_folder_item(QStandardItem* parent, const QString& folder_id, const QString& name);
    bool is_reveal_path_loaded() const;
    QString reveal_step_name(int index) const;
    bool has_known_children(const QString& folder_id) const;
    QList<vel::nexo::folder> known_child_folders(const QString& folder_id) const;
    QString parent_of_folder(const QString& folder_id) const;
    QString child_id_named(const QString& parent_id, const QString& name) const;

    // Asset queries and changes to one listed asset.
    // Changes one listed asset in place: the list, the asset's index, the listing's total.
    using asset_edit = std::function<void(QList<vel::nexo::asset>&, int, int&)>;
    QString folder_for_new_search() const;
    void run_asset_query(bool rerun);
    void fetch_next_query_page();
    void save_first_query_page(const QString& connection_id, vel::nexo::handle* h);
    void save_next_query_page(const QString& connection_id, vel::nexo::handle* h);
    void drop_asset_query(bool force);
    void drop_query_thumbnails(const QString& connection_id);
    bool change_listed_asset(const QString& connection_id, const QString& asset_id, const asset_edit& edit);
    void finish_listed_asset_change(const QString& connection_id, const QString& asset_id, bool read_again);

    // Becomes null when the client is destroyed. An answer can arrive after that, so a callback
    // has to test it again even if the code that sent the request already did.
    QPointer<vel::nexo::client> nexo_client;
    // While this is not none, no DAM login can start. A path that forgot end_operation() would
    // therefore block later logins, which is why list_providers() calls it even without a client.
    operation current_operation = operation::none;
    nexo_state connector_state = nexo_state::none;
    std::function<bool()> transfer_guard;
    // One handle is enough for the one long operation. The requests of check_connections() run
    // side by side and are not kept here.
    QPointer<vel::nexo::handle> operation_handle;
    QHash<QString, folder_listing> listings;
    QSet<QString> reading_folders;
    QSet<QString> paging_folders;
    QHash<QString, bool> publish_on_read;
    // Keyed by folder id without the connection, and the root id is the same in each connection.
    // is_current_answer() takes the connection id as well as the serial.
    QHash<QString, int> read_serials;
    QSet<QString> queued_rereads;
    int generation = 0;
    QPointer<vel::nexo::handle> last_page;
    QString last_page_folder;
    // Raw pointers are not cleared when a handle is deleted, unlike last_page, so an entry has to
    // go when its handle goes.
    QSet<vel::nexo::handle*> pages_in_use;
    QString failed_folder_id;
    int announced_folder_state = 0;
    QString shown_bar_folder;
    bool switch_refusal_queued = false;
    QStringList reveal_id_path;
    QStringList reveal_name_path;
    bool updating_tree = false;
    bool opening_pending = false;
    // Carries the open_root choice from begin_connection_login() to on_dam_login_success(). One
    // flag is enough, because a second login can't start in the meantime.
    bool login_open_root = false;

    // From here on, a trailing underscore marks a field that has a public accessor of the same
    // name.
    asset_query query_;
    QHash<QPair<QString, QString>, QString> chosen_renditions;
    QStandardItemModel* tree_model_ = nullptr;
    QItemSelectionModel* tree_selection_ = nullptr;
    // Keyed by connection id. An entry outlives its login and keeps the provider, the custom name
    // and the order for the next one; disconnect_connection() removes it.
    QHash<QString, nexo_store_state::dam_state> dams_;
    QList<provider_item> providers_;
    // The provider can be set while the connection id is empty, when the chosen provider has no
    // connection yet. Opening a connection sets the provider from its entry in dams_.
    QString open_provider_id_;
    QString open_connection_id_;
    // Stays set when the connection is closed, so accept_provider_list() can go back to it after a
    // new login. It can name a connection that was disconnected, so look it up in dams_ before
    // use.
    QString last_connection_id;
    QList<nexo_store_state::recent_folder> recent_folders_;
    QHash<QString, QStringList> recent_searches_;
    // Starts as true, so only images show until a stored or chosen value says otherwise.
    bool show_only_images_ = true;
    pending_folder pending_recent_folder_;
    // Single shot, named "browse_state_save" once made.
    QTimer* save_timer = nullptr;
    QString error_path_;
    int save_delay_ms = 500;
};
