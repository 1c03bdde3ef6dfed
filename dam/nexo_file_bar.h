/*
 * Declares the widget that shows the store's open listing as a strip of tiles. Signals from the
 * store, the client and the thumbnail relay come in through the show, update and on_ methods, and
 * the user's choices leave as signals or as calls on the store. Objects that can vanish on their
 * own, such as the store, tiles and handles, are held by QPointer and need a null check before
 * use. Widgets built in the constructor are plain pointers that live as long as the bar does.
 */
#pragma once

#include "connector/nexo_asset.h"
#include "connector/nexo_folder.h"
#include "nexo_store.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>

// Forward declarations are enough for the pointers below and keep these widgets' headers out of
// each file that includes this one.
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QVBoxLayout;
class checkbox_quillon;
class nexo_asset_fetch;
class nexo_asset_upload;
class nexo_search_box;
class thumbnail_bar_icon;
class widget_thumbnail;

namespace vel {
class button_dark_flat;
class label;
class scrollarea_with_events;
} // namespace vel

namespace vel::nexo {
class client;
class handle;
} // namespace vel::nexo

// The DAM asset bar under the main view: a strip of tiles of the folder or search the store has
// open, with its header (busy icon, breadcrumb, filters, search, "Show only images"), a side
// column of buttons and a fold button. It draws what the store publishes and sends the user's
// choices back; it keeps no listing of its own.
class nexo_file_bar : public QWidget
{
    Q_OBJECT

public:
    // The store, client and fetcher are not owned. The constructor accepts a null store or client
    // and skips the connections that would need it.
    nexo_file_bar(nexo_store* store, vel::nexo::client* client, nexo_asset_fetch* asset_fetch,
                  const QImage& fold_image_open, const QImage& fold_image_folded, QWidget* parent = nullptr);
    ~nexo_file_bar() override;

    // Folding.
    bool is_collapsed() const;
    void set_collapsed(bool folded);
    void open_if_collapsed();
    // The predicate is asked on each click of the fold button, and true keeps the bar open.
    // Passing an empty function lifts the block.
    void set_collapse_blocked(std::function<bool()> predicate);

    // Breadcrumb and hint.
    void refresh_breadcrumb();
    void set_main_view(bool cloud);
    void set_workspace_crumb(const QString& name);
    void set_hovered_thumbnail(widget_thumbnail* tile);
    void sync_hover(QWidget* w);
    void set_connection_refresh(bool on);
    bool is_connection_refresh() const { return connection_refresh; }
    void refresh_hint();
    QString breadcrumb_text() const;
    QString hint() const;

    // The row of tiles.
    bool is_thumbnail_host(QWidget* w) const;
    QBoxLayout* thumbnail_layout() const;
    QList<widget_thumbnail*> thumbnails() const;
    bool bar_has_thumbs() const;
    widget_thumbnail* thumb_under_cursor(const QPoint& global) const;
    void reveal(widget_thumbnail* tile);
    void open_thumbnail(widget_thumbnail* tile);
    void upload_file(const widget_thumbnail* tile);
    // Null until the end of the constructor and again once the destructor has begun deleting the
    // uploader.
    nexo_asset_upload* asset_upload() const { return uploader; }
    widget_thumbnail* find_thumb(const QString& connection_id, const QString& asset_id) const;

    // Listings.
    void show_assets(const QString& connection_id, const QList<vel::nexo::asset>& assets, bool append,
                     bool listing_complete);
    void on_listed_asset_changed(const QString& connection_id, const QString& asset_id, bool read_again);
    // Runs after show_assets for each browse_result, so the tiles already match the listing.
    void finish_listed_changes();
    void apply_load_more();
    // Called on each scroll and resize of the strip, often many times in a row.
    void maybe_load_more();

    // Upload placeholders.
    void add_upload_slot(QWidget* slot, int index);
    bool move_upload_slot(QWidget* slot, int index);
    void detach_upload_slot(QWidget* slot);
    int drop_index(const QPoint& bar_pos) const;

    // Thumbnails.
    void pump_queue();
    void pump_soon();
    void reload_thumbnail(const QString& connection_id, const QString& asset_id);
    void queue_reload(widget_thumbnail* tile);
    // Counts list entries, so a handle that was destroyed still counts until its null pointer is
    // taken out.
    int downloads_in_flight() const { return int(thumb_downloads.size()); }

    // The tile menu and the asset edits (nexo_file_bar_menu.cpp).
    void show_menu(widget_thumbnail* tile, const QPoint& global_pos);
    vel::nexo::asset shown_asset(const widget_thumbnail* tile) const;
    void rename_asset(const QString& connection_id, const vel::nexo::asset& asset);
    void delete_asset(const QString& connection_id, const vel::nexo::asset& asset);
    void watch_asset_change(vel::nexo::handle* h, const QString& connection_id, const QString& asset_id,
                            const QString& title, const QString& error_text,
                            std::function<void(vel::nexo::handle*)> on_success);
    void set_thumb_changing(widget_thumbnail* tile, bool on);

    // Tiles whose asset is being renamed or deleted.
    QList<QPointer<widget_thumbnail>> changing_thumbs;
    QList<QPointer<widget_thumbnail>> changed_thumbs;

signals:
    // Emitted after a click on the fold button and by open_if_collapsed, but not by set_collapsed.
    // A blocked click sends false although the bar was open all along.
    void collapsed_changed(bool folded);
    // The bar knows nothing of the sidebar's state, so the receiver decides whether this means
    // show or hide.
    void toggle_sidebar_requested();
    void selection_changed(widget_thumbnail* tile);
    void thumbnail_open_requested(widget_thumbnail* tile, bool add_to_selection);
    void thumbnail_download_requested(widget_thumbnail* tile);
    void thumbnail_hover_entered(widget_thumbnail* tile);
    void thumbnail_hover_left(widget_thumbnail* tile);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Records which tile and asset a thumbnail was asked for. The ids and the url are copies, so
    // they stay readable after the tile has gone, while `tile` turns null if it is deleted before
    // the answer arrives.
    struct thumb_request
    {
        int generation = 0;
        QString thumbnail_url;
        QPointer<widget_thumbnail> tile;
        QString connection_id;
        QString asset_id;
        QByteArray bytes;
    };

    void add_open_entries(QMenu& menu, widget_thumbnail* tile);
    void add_edit_entries(QMenu& menu, widget_thumbnail* tile);

    // Construction (nexo_file_bar.cpp).
    void build_header();
    void build_body();
    // Parents its column to `body`, so build_body must have created that first. The same holds for
    // build_scroller.
    void build_side_column(QHBoxLayout* layout);
    void build_scroller(QHBoxLayout* layout);
    void build_fold_button();
    // Must come after the build steps, because its slots use the widgets they create.
    void wire_store();
    void wire_scroller();
    void fit_images_checkbox();
    void center_fold_button();
    void on_fold_clicked();
    void apply_collapsed(bool folded);

    // Header (nexo_file_bar_header.cpp).
    void apply_hint();
    QString hint_text() const;
    void ensure_hint_label();
    void update_breadcrumb();
    // Runs on each resize of the breadcrumb label, through an event filter owned by that label.
    void elide_breadcrumb();
    QString folder_path() const;
    QString shown_file_name() const;
    void sync_icon();
    void on_status_changed();
    void on_session_state(const QVariantMap& state);
    void show_cloud_error(nexo_store::cloud_error error);
    void warn_missing_path();
    void warn_missing_dam();
    QString unavailable_path() const;
    QString dam_name_for_error() const;
    QString recent_provider_label(const QString& provider_id) const;

    // The store's query as the header shows it (nexo_file_bar_query.cpp).
    QString query_search_text() const;
    QString query_folder_id() const;
    int query_filter_count() const;
    QList<vel::nexo::asset> listed_assets() const;
    bool listing_complete() const;
    bool listing_final() const;
    void update_search_box();
    // Triggered by changes of providers, actions and status, whereas update_search_box is
    // connected to the first two only.
    void update_filter_button();
    // Runs before the menu opens and also on recent_folders_changed, which can come while it is
    // open.
    void fill_recent_menu();
    void show_filter_menu();
    void show_recent_menu();
    void on_search_entered(const QString& text);
    void on_search_cleared();
    void on_images_only_toggled(bool on);
    QString recent_menu_text(const nexo_store_state::recent_folder& folder) const;
    void open_recent_from_sender();
    void on_asset_query_changed();
    void refresh_listing();
    QString chosen_rendition_of(const QString& connection_id, const QString& asset_id) const;

    // Listing display (nexo_file_bar_listing.cpp).
    QList<widget_thumbnail*> collect_thumbs(const QString& connection_id, bool& foreign) const;
    bool gets_tile(const vel::nexo::asset& a, bool show_only) const;
    widget_thumbnail* make_thumb(const QString& connection_id, const vel::nexo::asset& a);
    void apply_asset(widget_thumbnail* tile, const QString& connection_id, const vel::nexo::asset& a);
    void replace_bar(const QString& connection_id, const QList<vel::nexo::asset>& assets, bool show_only);
    void append_assets(const QString& connection_id, const QList<vel::nexo::asset>& assets, bool show_only,
                       const QList<widget_thumbnail*>& tiles);
    void reconcile_assets(const QString& connection_id, const QList<vel::nexo::asset>& assets, bool show_only,
                          const QList<widget_thumbnail*>& tiles, bool listing_complete);
    static QHash<QString, widget_thumbnail*> index_thumbs(const QList<widget_thumbnail*>& tiles);
    void place_thumbs(const QList<widget_thumbnail*>& list);
    void insert_after_cloud_thumbs(const QList<widget_thumbnail*>& list);
    void finish_layout();
    void forward_thumbnail(widget_thumbnail* tile);
    int layout_index_for_drop(int index) const;
    void ensure_more_label();
    void insert_before_stretch(QWidget* w);

    // Thumbnail pipeline (nexo_file_bar_thumbnails.cpp).
    void request_thumbnail(widget_thumbnail* tile);
    thumb_request make_request(widget_thumbnail* tile) const;
    void start_thumbnail_job(const thumb_request& request);
    void track_thumbnail(widget_thumbnail* tile, vel::nexo::handle* h);
    void on_thumbnail_ok(vel::nexo::handle* h);
    void on_thumbnail_failed(vel::nexo::handle* h);
    void finish_thumbnail_request(vel::nexo::handle* h);
    // Connected to the relay, a shared object reached through instance(), and not to one tile or
    // handle; the ticket is what identifies the image.
    void on_thumbnail_ready(quint64 ticket, const QImage& image);
    void apply_thumbnail_image(widget_thumbnail* tile, const QImage& image);
    bool thumbnail_still_current(const thumb_request& request) const;
    bool thumb_is_near(const widget_thumbnail* tile, const QWidget* viewport, const QRect& area) const;
    // Also called from the destructor, when the uploader is already gone but the other widgets
    // still exist.
    void cancel_thumbnail_requests();

    // Turns null if the store is destroyed before the bar, so slots that can run late need to test
    // it.
    QPointer<nexo_store> store;
    // Has the bar as parent, yet the destructor deletes it by hand to control when it goes.
    nexo_asset_upload* uploader = nullptr;
    QPointer<vel::nexo::client> client;
    QPointer<nexo_asset_fetch> asset_fetch;
    QImage fold_image_open;
    QImage fold_image_folded;
    // Empty until set_collapse_blocked is called. It is tested before use, since calling an empty
    // std::function throws.
    std::function<bool()> collapse_blocked;
    // The widget pointers from here on are filled by the build methods and freed by Qt through
    // their parents, so they are not deleted by hand.
    QWidget* header = nullptr;
    QWidget* body = nullptr;
    vel::label* breadcrumb = nullptr;
    checkbox_quillon* images_only_box = nullptr;
    nexo_search_box* search_box = nullptr;
    vel::button_dark_flat* filter_button = nullptr;
    thumbnail_bar_icon* busy_icon = nullptr;
    vel::button_dark_flat* recent_button = nullptr;
    vel::button_dark_flat* sidebar_button = nullptr;
    vel::button_dark_flat* refresh_button = nullptr;
    // Checked means folded. is_collapsed reads this flag, so there is no second copy to keep in
    // step.
    vel::button_dark_flat* fold_button = nullptr;
    QMenu* recent_menu = nullptr;
    vel::scrollarea_with_events* scroller = nullptr;
    QWidget* thumbnail_host = nullptr;
    // The layout of thumbnail_host. Once the constructor is done it ends in a stretch, and tiles
    // belong before that.
    QHBoxLayout* thumbnail_row = nullptr;

    QList<QPointer<widget_thumbnail>> thumb_queue;
    QList<QPointer<vel::nexo::handle>> thumb_downloads;
    // A raw pointer as key allows a lookup even after the handle has died, but such a key must not
    // be dereferenced.
    QHash<vel::nexo::handle*, thumb_request> download_requests;
    QHash<quint64, thumb_request> job_requests;
    QSet<QString> network_keys;
    int thumb_generation = 0;

    // Starts null, as do more_label and hovered_thumb, and returns to null by itself if the widget
    // is deleted.
    QPointer<QLabel> hint_label;
    QPointer<QLabel> more_label;
    bool main_view_cloud = false;
    QString workspace_crumb;
    QPointer<widget_thumbnail> hovered_thumb;
    bool connection_refresh = false;
};
