// The window's names for its sidebars and host applications, each handed to window_sidebars or
// window_host_apps.
#include "main_window.h"

QWidget* MainWindow::setup_sidebar_left()
{
    return sidebars_concern->setup_sidebar_left();
}

QWidget* MainWindow::setup_sidebar_right()
{
    return sidebars_concern->setup_sidebar_right();
}

void MainWindow::place_left_sidebar_fold_buttons()
{
    sidebars_concern->place_left_sidebar_fold_buttons();
}

void MainWindow::updateSendToButtonLabels()
{
    host_apps_concern->updateSendToButtonLabels();
}

QString MainWindow::send_to_app_short_name()
{
    return window_host_apps::send_to_app_short_name();
}

QString MainWindow::send_to_app_display_name()
{
    return window_host_apps::send_to_app_display_name();
}
