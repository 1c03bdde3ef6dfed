#include "main_window.h"

#include "vel/ui/widget_image_area.h"

#include <QFileInfo>

void MainWindow::load_image(const QString& path)
{
    if (!image_area || !QFileInfo(path).isFile())
        return;
    image_area->load_image(path);
    main_view_file = QFileInfo(path).absoluteFilePath();
    main_view_kind = MainViewKind::local_file;
}
