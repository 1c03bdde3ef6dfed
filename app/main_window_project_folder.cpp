/*
 * Hands the window's thumbnail, selection and folder calls to folder_concern, with arguments and
 * results passed through unchanged. The pointer is used unchecked, so the concern has to exist
 * before these methods run. The drag handlers do slightly more: entering and moving switch the
 * hover state on and let the folder handle the drop action, while leaving switches it off and then
 * runs the base class.
 */
#include "main_window.h"

#include "app_settings.h"
#include "window_project_folder.h"

#include "vel/ui/widget_image_area.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QStackedWidget>

// The project folder's entry points of the window, and the window's drag events, which its
// project folder handles.

QWidget* MainWindow::setup_layout_thumbnail_bar()
{
    return folder_concern->setup_layout_thumbnail_bar();
}

void MainWindow::update_thumbnail_bar()
{
    folder_concern->update_thumbnail_bar();
}

void MainWindow::newcomer_detector(bool only_remember)
{
    folder_concern->newcomer_detector(only_remember);
}

void MainWindow::set_newcomer_detector_path(const QString& folder)
{
    folder_concern->set_newcomer_detector_path(folder);
}

void MainWindow::update_menu_project_folder()
{
    folder_concern->update_menu_project_folder();
}

void MainWindow::apply_transfer_arrow_setting()
{
    folder_concern->apply_transfer_arrow_setting();
}

QList<QPointer<widget_thumbnail>> MainWindow::get_selected_thumbnails() const
{
    return folder_concern->get_selected_thumbnails();
}

void MainWindow::deselect_thumbnails()
{
    folder_concern->deselect_thumbnails();
}

void MainWindow::assign_selected_thumbnail(QPointer<widget_thumbnail> tile)
{
    folder_concern->assign_selected_thumbnail(tile);
}

void MainWindow::mark_thumbnail_for_multi_edit(widget_thumbnail* tile, Qt::KeyboardModifiers modifiers)
{
    folder_concern->mark_thumbnail_for_multi_edit(tile, modifiers);
}

void MainWindow::open_cloud_asset_in_view(widget_thumbnail* tile, bool keep_marks)
{
    folder_concern->open_cloud_asset_in_view(tile, keep_marks);
}

bool MainWindow::draw_bt_press_checks()
{
    return folder_concern->draw_bt_press_checks();
}

void MainWindow::update_local_breadcrumb()
{
    folder_concern->update_local_breadcrumb();
}

void MainWindow::sync_thumbnail_breadcrumb_hover(QWidget* row, QPoint cursor)
{
    folder_concern->sync_thumbnail_breadcrumb_hover(row, cursor);
}

bool MainWindow::validate_dir_save()
{
    return folder_concern->validate_dir_save();
}

void MainWindow::load_mime(const QMimeData* data, Qt::KeyboardModifiers modifiers)
{
    folder_concern->load_mime(data, modifiers);
}

void MainWindow::view_drop(QDropEvent* event)
{
    folder_concern->view_drop(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends a widget move events only once it has accepted the enter event, so the folder has
    // to see the event here and not first in dragMoveEvent.
    folder_concern->setFileDragHovering(true);
    folder_concern->applyIncomingFileDropAction(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    // Repeated on each move because the cursor position and the modifier keys may have changed
    // since the last event.
    folder_concern->setFileDragHovering(true);
    folder_concern->applyIncomingFileDropAction(event);
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent* event)
{
    // The window itself clears the hover state only here; dropEvent just calls drop().
    folder_concern->setFileDragHovering(false);
    myvel::main_window::dragLeaveEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    folder_concern->drop(event);
}
