/*
 * Passes cloud asset, logo and breadcrumb calls made on the window to the objects that do the
 * work, with arguments and results unchanged.
 */
#include "main_window.h"

#include "dam/nexo_file_bar.h"
#include "dam/widget_thumbnail.h"

#include <QCursor>

bool MainWindow::wait_for_cloud_thumbnail(widget_thumbnail* tile)
{
    return dam().wait_for_cloud_thumbnail(tile);
}

void MainWindow::finish_cloud_view_wait(bool arrived)
{
    dam().finish_cloud_view_wait(arrived);
}

void MainWindow::download_cloud_asset_to_workspace(widget_thumbnail* tile)
{
    dam().download_cloud_asset_to_workspace(tile);
}

bool MainWindow::download_cloud_asset_to_reference(widget_thumbnail* tile, widget_reference* slot)
{
    return dam().download_cloud_asset_to_reference(tile, slot);
}

void MainWindow::place_nexo_logo_toggle()
{
    dam().place_logo_toggle();
}

void MainWindow::set_thumbnail_breadcrumb_hover(widget_thumbnail* tile)
{
    folder_concern->set_hovered_thumbnail(tile);
}

// The tile is leaving hover, so its row is checked against the cursor's present position; a null
// tile changes nothing.
void MainWindow::on_thumbnail_hover_left(widget_thumbnail* tile)
{
    if (tile)
        sync_thumbnail_breadcrumb_hover(tile->parentWidget(), QCursor::pos());
}
