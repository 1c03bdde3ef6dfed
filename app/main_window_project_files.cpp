#include "main_window.h"

#include "dam/nexo_store.h"
#include "project_file_writer.h"
#include "dam/widget_thumbnail.h"

#include "vel/ui/message_box.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <utility>

QString MainWindow::existing_file_in_folder(const QString& folder, const QString& name)
{
    return project_file_writer::existing_file_in_folder(folder, name);
}

bool MainWindow::write_bytes_replacing_file(const QString& path, const QByteArray& bytes, QString* failed_path)
{
    return project_file_writer::write_bytes_replacing_file(path, bytes, failed_path);
}

bool MainWindow::wait_for_cloud_thumbnail(widget_thumbnail* tile)
{
    // One wait at a time: a second one would take the first one's loop away.
    if (!tile || tile->kind != widget_thumbnail::cloud || cloud_view_wait_loop)
        return false;
    const QPointer<MainWindow> alive(this);
    QPointer<widget_thumbnail> guarded(tile);
    QEventLoop loop;
    cloud_view_wait_result = false;
    cloud_view_wait_loop = &loop;
    open_cloud_asset_in_view(tile, true);
    if (guarded && guarded->transfer_active) {
        // A tile that goes meanwhile ends the wait; a closing window waits for it to end (closeEvent).
        connect(guarded, &QObject::destroyed, &loop, [this] { finish_cloud_view_wait(false); });
        connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
        if (!alive) // deleted by its owner all the same: touch nothing
            return false;
        cloud_view_wait_loop = nullptr;
        // Posted only now, so the close comes after the caller has returned.
        if (std::exchange(close_after_cloud_wait, false))
            QTimer::singleShot(0, this, &QWidget::close);
        if (!cloud_view_wait_result)
            return false;
    } else {
        cloud_view_wait_loop = nullptr;
    }
    return view_->kind() == MainViewKind::cloud_asset;
}

void MainWindow::finish_cloud_view_wait(bool arrived)
{
    if (!cloud_view_wait_loop)
        return;
    cloud_view_wait_result = arrived;
    cloud_view_wait_loop->quit();
    cloud_view_wait_loop = nullptr;
}

void MainWindow::remember_open_cloud_folder(const QString& connection_id)
{
    if (!nexo_store || connection_id.isEmpty())
        return;
    // The argument only tells that the asset came from a DAM; the store's open folder is recorded,
    // under its provider, as reopening a recent folder expects.
    const QString open_folder = nexo_store->open_folder_id();
    if (!open_folder.isEmpty())
        nexo_store->add_recent_folder(nexo_store->open_provider_id(), open_folder,
                                      nexo_store->folder_display_path(open_folder));
}
