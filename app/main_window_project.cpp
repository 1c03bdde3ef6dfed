#include "main_window.h"

void MainWindow::set_newcomer_detector_path(const QString&) {}

void MainWindow::update_menu_project_folder() {}
