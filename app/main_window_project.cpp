/*
 * Makes sure a working folder is set, asking with a folder dialog when the stored one is not
 * usable. True means either that project_folder still names a readable folder or that the user has
 * just picked one. A running AI job or a cancelled dialog gives false and leaves project_folder as
 * it was.
 */
#include "main_window.h"

#include "vel/ui/message_box.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

void MainWindow::set_newcomer_detector_path(const QString&) {}

void MainWindow::update_menu_project_folder() {}

bool MainWindow::validate_dir_save()
{
    const QFileInfo folder(project_folder);
    if (!project_folder.isEmpty() && folder.isDir() && folder.isReadable())
        return true;
    // Reached only once the stored folder has failed the test above, so a usable folder gives true
    // even while AI processing runs.
    if (ai_processing_locked) {
        vel::message_box::warning(this, tr("AI processing in progress"),
                                  tr("Please wait for the AI processing to finish before changing working folder."),
                                  QMessageBox::Ok);
        return false;
    }
    const QString start = QDir(settings.value(QStringLiteral("path_image_loaded"),
                                              QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                                   .toString())
                              .filePath(QStringLiteral("dummy.file"));
    QFileDialog dialog(this, tr("Select Project Folder"), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (vel::message_box::run_modal(&dialog) != QDialog::Accepted)
        return false;
    // value(0) gives an empty string for an empty list, so no separate index check is needed.
    const QString answer = dialog.selectedFiles().value(0);
    if (answer.isEmpty())
        return false;
    project_folder = QFileInfo(answer).absoluteFilePath();
    set_newcomer_detector_path(project_folder);
    return true;
}
