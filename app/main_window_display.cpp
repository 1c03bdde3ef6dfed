/*
 * Requests repaints and zooming for the view, doing nothing while the widgets are absent or
 * updates are blocked.
 */
#include "main_window.h"

#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/widget_image_area.h"

void MainWindow::update_image(const QRect& area)
{
    if (view_update_blocked || !image_area)
        return;
    // A null rectangle means the whole area.
    if (area.isNull())
        image_area->update();
    else
        image_area->update(area);
}

void MainWindow::update_icc_lut() {}

void MainWindow::zoom_to_fit()
{
    if (navigator)
        navigator->zoom_to_fit();
}
