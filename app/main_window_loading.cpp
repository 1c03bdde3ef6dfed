#include "main_window.h"

#include "app_settings.h"
#include "window_view.h"

#include "vel/image/background_image_loader_freeimage.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString folder_of_entry(const QString& entry)
{
    const QFileInfo info(entry);
    return QDir(info.isDir() ? info.absoluteFilePath() : info.absolutePath()).absolutePath();
}

} // namespace

// The project folder follows an image opened in the view.
void MainWindow::switch_project_folder(const QString& folder, const QString& path)
{
    if (!project_folder.isEmpty() && QFileInfo(folder_of_entry(project_folder)) != QFileInfo(folder)) {
        view_->loader()->cancel_pending();
        thumbnail_loader->cancel_pending();
        // Cancelled loads never deliver: the old folder's tiles are no longer awaited.
        pending_thumbnails.clear();
        sync_local_bar_icon();
    }
    settings.setValue(app_settings::path_image_loaded, folder);

    const QString bare = folder.chopped(1);
    for (int i = 0; i < recent_project_folders.size(); ++i) {
        if (QFileInfo(folder_of_entry(recent_project_folders[i])) == QFileInfo(bare)) {
            recent_project_folders.removeAt(i);
            break;
        }
    }
    recent_project_folders.prepend(bare);
    if (recent_project_folders.size() > 10)
        recent_project_folders.removeLast();
    update_menu_project_folder();
    // The folder is the project folder before the watcher's first scan, so that the scan and the
    // rebuild list the new folder, not the old one.
    project_folder = folder_of_entry(recent_project_folders.first());
    set_newcomer_detector_path(folder);
    settings.setValue(app_settings::image_loaded, path);
    update_thumbnail_bar();
}
