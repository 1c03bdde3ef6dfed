#include "main_window.h"

#include "window_project_folder.h"
#include "window_view.h"

#include "vel/image/background_image_loader_freeimage.h"

// The project folder follows an image opened in the view.
void MainWindow::switch_project_folder(const QString& folder, const QString& path)
{
    if (folder_concern->leaves_project_folder(folder))
        view_->loader()->cancel_pending();
    folder_concern->switch_project_folder(folder, path);
}
