#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

class MainWindow;
class QEventLoop;
class QFont;
class QImage;
class QSettings;
class QWidget;
class main_view_clock;
class nexo_asset_fetch;
class nexo_file_bar;
class nexo_sidebar;
class nexo_store;
class widget_reference;
class widget_thumbnail;

namespace vel {
class button_dark_flat;
namespace nexo {
class client;
}
} // namespace vel

// The window's DAM side: the connector client taken over from the session, the browser model,
// the asset bar and the sidebar panel, the header's toggle for both, the fetched bytes for the
// view, the project folder and the reference slots, and a caller's wait for a cloud asset.
// It reaches the rest of the window through the window's own calls.
class window_dam : public QObject
{
    Q_OBJECT

public:
    explicit window_dam(MainWindow& window);
    ~window_dam() override;

    // Construction, in the window's order: the client and the store, the sidebar panel, the
    // header toggle, the asset bar, the connections, the restore of the browse state.
    void setup_connector(QSettings& settings, ::main_view_clock* clock);
    // Null without a store; the caller places it.
    ::nexo_sidebar* make_sidebar(const QImage& fold_left, const QImage& fold_right, const QFont& font);
    vel::button_dark_flat* make_toggle_button(QWidget* header);
    ::nexo_file_bar* make_file_bar(const QImage& fold_down, const QImage& fold_up);
    void connect_signals();
    void restore_saved_state();

    // The connector objects, null while absent.
    vel::nexo::client* client() const { return nexo_client; }
    ::nexo_store* store() const { return nexo_store; }
    ::nexo_asset_fetch* asset_fetch() const { return nexo_asset_fetch; }
    ::nexo_file_bar* file_bar() const { return nexo_file_bar; }
    ::nexo_sidebar* sidebar() const { return nexo_sidebar; }
    vel::button_dark_flat* toggle_button() const { return nexo_toggle_button; }

    // The header toggle sits centred on the prompt box's tab row.
    void place_logo_toggle();

    // Opens the cloud tile in the view and waits until its picture is shown there (or the
    // transfer ended without it); true when the view shows a cloud asset afterwards.
    bool wait_for_cloud_thumbnail(widget_thumbnail* tile);
    void finish_cloud_view_wait(bool arrived);
    bool is_waiting_for_view() const { return cloud_view_wait_loop != nullptr; }
    // The window asked to close during a wait: the wait ends, and the close follows once its
    // caller has returned.
    void close_after_wait();
    void remember_open_cloud_folder(const QString& connection_id);

    void download_cloud_asset_to_workspace(widget_thumbnail* tile);
    bool download_cloud_asset_to_reference(widget_thumbnail* tile, widget_reference* slot);

private:
    // The header toggle folds or unfolds both panels.
    void on_toggle_clicked();
    void accept_cloud_view_file(const QString& connection_id, const QByteArray& bytes, const QString& name,
                                widget_thumbnail* tile);
    void accept_cloud_reference_file(widget_reference* slot, const QByteArray& bytes, const QString& name);
    void accept_cloud_workspace_file(const QString& connection_id, const QByteArray& bytes,
                                     const QString& file_name, const QString& crumb, bool stale, bool replace);
    void on_nexo_collapsed();
    void on_cloud_selection(widget_thumbnail* tile);
    void on_thumbnail_open_requested(widget_thumbnail* tile, bool mark);
    bool tour_runs() const;
    std::function<bool()> collapse_blocked() const;

    MainWindow& window;
    vel::nexo::client* nexo_client = nullptr;
    ::nexo_store* nexo_store = nullptr;
    ::nexo_asset_fetch* nexo_asset_fetch = nullptr;
    ::nexo_file_bar* nexo_file_bar = nullptr;
    ::nexo_sidebar* nexo_sidebar = nullptr;
    vel::button_dark_flat* nexo_toggle_button = nullptr;
    ::main_view_clock* main_view_clock = nullptr;
    QEventLoop* cloud_view_wait_loop = nullptr; // waiting for a cloud asset to reach the view
    bool cloud_view_wait_result = false;         // handed to the waiter
    bool close_after_cloud_wait = false;         // the window was closed meanwhile
};
