/*
 * Connects the asset client, store, fetcher, sidebar and file bar to the main window and routes
 * their signals. The order of construction matters: the panels need the store from
 * setup_connector, the file bar links to a sidebar made before it, and connect_signals attaches
 * only what exists by then. The header toggle and the panels' collapsed states are kept in step in
 * both directions. Waiting for a cloud asset runs a nested event loop, whose pointer, result and
 * close flag are shared by the methods that end the wait.
 */
#include "window_dam.h"

#include "main_window.h"

#include "account/myvel_session.h"
#include "connector/nexo_client.h"
#include "connector/nexo_live_url.h"
#include "connector/nexo_session_state.h"
#include "dam/main_view_clock.h"
#include "dam/nexo_asset_fetch.h"
#include "dam/nexo_asset_upload.h"
#include "dam/nexo_file_bar.h"
#include "dam/nexo_sidebar.h"
#include "dam/nexo_store.h"
#include "dam/nexo_thumbnail_cache.h"
#include "dam/widget_thumbnail.h"
#include "prompt_ui/PromptBox.h"
#include "prompt_ui/widget_reference.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/palette.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <utility>

window_dam::window_dam(MainWindow& window) : window(window) {}

window_dam::~window_dam() = default;

void window_dam::setup_connector(QSettings& settings, ::main_view_clock* clock)
{
    main_view_clock = clock;
    const QPointer<myvel::myvel_session> session = myvel::myvel_session::instance();
    if (session && session->get_nexo_client()) {
        nexo_client = session->take_nexo_client();
        // With the window as its parent, the client is deleted along with the window.
        nexo_client->setParent(&window);
    } else {
        nexo_client = new vel::nexo::client(&window);
        nexo_client->set_base_url(vel::nexo::configured_live_url());
        // The store learns of the restored sessions through the client's signals.
        vel::nexo::load_session_state(settings, vel::nexo::client::default_session_state_settings_key, nexo_client,
                                      [client = nexo_client](const QVariantMap& state) {
                                          client->restore_session_state(state);
                                      });
    }
    // The session keeps only a guarded pointer; the window owns the client.
    if (session)
        session->set_nexo_client(nexo_client);
    nexo_thumbnail_cache::cleanupExpired();
    nexo_store = new ::nexo_store(nexo_client, &window);
    nexo_asset_fetch = new ::nexo_asset_fetch(nexo_client, nexo_store, &window);
    nexo_asset_fetch->set_main_view_clock(main_view_clock);
}

bool window_dam::tour_runs() const
{
    // Steps count from 0, so a negative step means that no tour runs.
    return window.tour().current_step() >= 0;
}

std::function<bool()> window_dam::collapse_blocked() const
{
    // The panels are children of the window and ask it, not this object, while a tour runs.
    return [window = &window] { return window->tour().current_step() >= 0; };
}

::nexo_sidebar* window_dam::make_sidebar(const QImage& fold_left, const QImage& fold_right, const QFont& font)
{
    if (!nexo_store)
        return nullptr;
    nexo_sidebar = new ::nexo_sidebar(nexo_store, nexo_client, fold_left, fold_right, font);
    nexo_sidebar->set_collapse_blocked(collapse_blocked());
    return nexo_sidebar;
}

vel::button_dark_flat* window_dam::make_toggle_button(QWidget* header)
{
    nexo_toggle_button = construct_untitled_button_dark_flat(header);
    nexo_toggle_button->setCheckable(true);
    nexo_toggle_button->setChecked(false);
    nexo_toggle_button->setToolTip(MainWindow::tr("Show or hide Connected Assets"));
    nexo_toggle_button->set_type(QStringLiteral("blank"));
    nexo_toggle_button->setStyleSheet(QStringLiteral("QPushButton{background:transparent;border:none;}")
                                      + ui_color::tooltip_css());
    const QImage collapse_image(QStringLiteral(":/images/connected_assets_collapse.png"));
    const QImage expand_image(QStringLiteral(":/images/connected_assets_expand.png"));
    // Half the image's pixel size, so an 80x80 image gives a 40x40 button and keeps its detail on
    // high-density screens.
    nexo_toggle_button->setFixedSize(collapse_image.size() / 2);
    // The button holds this function itself, so the captured button pointer cannot outlive the
    // button. Checked stands for collapsed and therefore shows the expand image.
    nexo_toggle_button->custom_paint = [button = nexo_toggle_button, collapse_image, expand_image](QPainter& painter) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(button->rect(), button->isChecked() ? expand_image : collapse_image);
    };
    // This uses clicked, which setChecked does not emit, so on_nexo_collapsed can update the
    // button without triggering the handler again.
    connect(nexo_toggle_button, &QPushButton::clicked, this, &window_dam::on_toggle_clicked);
    return nexo_toggle_button;
}

::nexo_file_bar* window_dam::make_file_bar(const QImage& fold_down, const QImage& fold_up)
{
    if (!nexo_store)
        return nullptr;
    nexo_file_bar = new ::nexo_file_bar(nexo_store, nexo_client, nexo_asset_fetch, fold_down, fold_up);
    nexo_file_bar->set_collapse_blocked(collapse_blocked());
    const QPointer<::nexo_asset_fetch> fetch(nexo_asset_fetch);
    const QPointer<::nexo_file_bar> bar(nexo_file_bar);
    // The guard reports a running fetch or upload. It holds guarded pointers because the store may
    // call it after either object is gone, and it asks for the upload object afresh on each call.
    nexo_store->set_transfer_guard([fetch, bar] {
        const nexo_asset_upload* upload = bar ? bar->asset_upload() : nullptr;
        return (fetch && fetch->is_busy()) || (upload && upload->is_busy());
    });
    nexo_asset_fetch->set_bar(nexo_file_bar);
    // A sidebar made after the bar would miss this connection.
    if (nexo_sidebar)
        connect(nexo_file_bar, &::nexo_file_bar::toggle_sidebar_requested, nexo_sidebar,
                &::nexo_sidebar::toggle_collapsed);
    return nexo_file_bar;
}

// To be called once, after the panels are made: a second call would double the connections, and
// each signal would then be handled twice.
void window_dam::connect_signals()
{
    if (nexo_asset_fetch) {
        connect(nexo_asset_fetch, &::nexo_asset_fetch::view_bytes_ready, this, &window_dam::accept_cloud_view_file);
        connect(nexo_asset_fetch, &::nexo_asset_fetch::reference_bytes_ready, this,
                &window_dam::accept_cloud_reference_file);
        connect(nexo_asset_fetch, &::nexo_asset_fetch::workspace_bytes_ready, this,
                &window_dam::accept_cloud_workspace_file);
        connect(nexo_asset_fetch, &::nexo_asset_fetch::view_wait_finished, this, &window_dam::finish_cloud_view_wait);
    }
    if (nexo_sidebar)
        connect(nexo_sidebar, &::nexo_sidebar::collapsed_changed, this, &window_dam::on_nexo_collapsed);
    if (!nexo_file_bar)
        return;
    connect(nexo_file_bar, &::nexo_file_bar::collapsed_changed, this, &window_dam::on_nexo_collapsed);
    connect(nexo_file_bar, &::nexo_file_bar::selection_changed, this, &window_dam::on_cloud_selection);
    connect(nexo_file_bar, &::nexo_file_bar::thumbnail_open_requested, this,
            &window_dam::on_thumbnail_open_requested);
    connect(nexo_file_bar, &::nexo_file_bar::thumbnail_download_requested, this,
            &window_dam::download_cloud_asset_to_workspace);
    connect(nexo_file_bar, &::nexo_file_bar::thumbnail_hover_entered, &window,
            &MainWindow::set_thumbnail_breadcrumb_hover);
    connect(nexo_file_bar, &::nexo_file_bar::thumbnail_hover_left, &window, &MainWindow::on_thumbnail_hover_left);
}

void window_dam::restore_saved_state()
{
    if (nexo_store)
        nexo_store->restore_saved_state();
}

void window_dam::on_toggle_clicked()
{
    if (tour_runs()) {
        // A checkable button has already flipped when clicked arrives, so the click is undone here
        // and the panels stay as they are.
        nexo_toggle_button->setChecked(false);
        return;
    }
    // Read once, before either panel changes: folding the sidebar may call on_nexo_collapsed,
    // which sets the button from both panels while the file bar still has its old state.
    const bool c = nexo_toggle_button->isChecked();
    if (nexo_sidebar)
        nexo_sidebar->set_collapsed(c);
    if (nexo_file_bar)
        nexo_file_bar->set_collapsed(c);
    // The short delay lets the layout settle first; with the window as context, the call is
    // dropped if the window is deleted before then.
    QTimer::singleShot(1, &window, [window = &window] { window->update_image(); });
}

void window_dam::on_nexo_collapsed()
{
    // One folded panel is enough to check the button. If only the sidebar is folded, the next
    // click unchecks the button and so unfolds both.
    if (nexo_toggle_button && nexo_sidebar && nexo_file_bar)
        nexo_toggle_button->setChecked(nexo_sidebar->is_collapsed() || nexo_file_bar->is_collapsed());
    // The view's size changes with the panels.
    QTimer::singleShot(1, &window, [window = &window] { window->update_image(QRect()); });
}

void window_dam::place_logo_toggle()
{
    vel::PromptBox* prompt_box = window.header().prompt_box();
    // The tab row is found by its object name; without a match the button is left where it is.
    QWidget* tabs = prompt_box ? prompt_box->findChild<QWidget*>(QStringLiteral("variantTabContainer")) : nullptr;
    if (!nexo_toggle_button || !tabs)
        return;
    // Centred on the prompt box's tab row, at the header's left edge.
    const int y = prompt_box->geometry().bottom() - tabs->height() / 2 - nexo_toggle_button->height() / 2 + 1;
    // With the box's bottom at 200, a tab row 30 high and a button 20 high, y is 200 - 15 - 10 + 1
    // = 176. The 1 makes up for QRect's bottom() being the last row inside.
    nexo_toggle_button->move(0, y);
    nexo_toggle_button->raise();
    nexo_toggle_button->show();
}

void window_dam::on_cloud_selection(widget_thumbnail* tile)
{
    window.assign_selected_thumbnail(QPointer<widget_thumbnail>(tile));
}

void window_dam::on_thumbnail_open_requested(widget_thumbnail* tile, bool mark)
{
    if (mark)
        window.mark_thumbnail_for_multi_edit(tile, QGuiApplication::keyboardModifiers());
    else
        window.open_cloud_asset_in_view(tile, false);
}

bool window_dam::wait_for_cloud_thumbnail(widget_thumbnail* tile)
{
    // One wait at a time: a second one would take the first one's loop away.
    if (!tile || tile->kind != widget_thumbnail::cloud || cloud_view_wait_loop)
        return false;
    // Both the window and the tile can be deleted while the nested loop handles events, hence the
    // guarded pointers.
    const QPointer<MainWindow> alive(&window);
    QPointer<widget_thumbnail> guarded(tile);
    QEventLoop loop;
    cloud_view_wait_result = false;
    // Set before the asset is opened, so that is_waiting_for_view() is already true during that
    // call.
    cloud_view_wait_loop = &loop;
    window.open_cloud_asset_in_view(tile, true);
    // Without an active transfer there is nothing to wait for, and the view's present kind gives
    // the answer.
    if (guarded && guarded->transfer_active) {
        // A tile that goes meanwhile ends the wait; a closing window waits for it to end (closeEvent).
        // This object goes before the window's children when the window is deleted meanwhile.
        connect(guarded, &QObject::destroyed, &loop, [self = QPointer<window_dam>(this)] {
            if (self)
                self->finish_cloud_view_wait(false);
        });
        // The loop lives on this stack frame and has to end for the function to return, even when
        // the window is gone.
        connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
        if (!alive) // deleted by its owner all the same: touch nothing
            return false;
        // finish_cloud_view_wait clears this itself; a loop that ended another way would leave a
        // pointer to a local object behind.
        cloud_view_wait_loop = nullptr;
        // Posted only now, so the close comes after the caller has returned.
        if (std::exchange(close_after_cloud_wait, false))
            QTimer::singleShot(0, &window, &QWidget::close);
        if (!cloud_view_wait_result)
            return false;
    } else {
        cloud_view_wait_loop = nullptr;
    }
    // An arrival alone is not enough: the view must also be showing a cloud asset by now.
    return window.image_view().kind() == MainViewKind::cloud_asset;
}

void window_dam::finish_cloud_view_wait(bool arrived)
{
    // Lets several endings of the same wait call this; the first one decides the result.
    if (!cloud_view_wait_loop)
        return;
    cloud_view_wait_result = arrived;
    cloud_view_wait_loop->quit();
    // quit() only asks the loop to end. Clearing the pointer now stops a later call from changing
    // the result before the waiter resumes.
    cloud_view_wait_loop = nullptr;
}

void window_dam::close_after_wait()
{
    // Set before the wait ends, because the waiter reads and resets it once its loop returns. This
    // expects a wait to be running; otherwise the flag would remain set for the next one.
    close_after_cloud_wait = true;
    finish_cloud_view_wait(false);
}

void window_dam::remember_open_cloud_folder(const QString& connection_id)
{
    if (!nexo_store || connection_id.isEmpty())
        return;
    // The argument only tells that the asset came from a DAM; the store's open folder is recorded,
    // under its provider, as reopening a recent folder expects.
    const QString open_folder = nexo_store->open_folder_id();
    // With no folder open there is nothing to record.
    if (!open_folder.isEmpty())
        nexo_store->add_recent_folder(nexo_store->open_provider_id(), open_folder,
                                      nexo_store->folder_display_path(open_folder));
}
