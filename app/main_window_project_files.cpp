#include "main_window.h"

#include "app_settings.h"
#include "dam/nexo_store.h"
#include "project_file_writer.h"
#include "dam/widget_thumbnail.h"

#include "vel/ui/file_dialog.h"
#include "vel/ui/message_box.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <utility>

bool MainWindow::validate_dir_save()
{
    const QFileInfo folder(project_folder);
    if (!project_folder.isEmpty() && folder.isDir() && folder.isReadable())
        return true;
    if (ai_processing_locked) {
        warn_folder_change_during_ai_processing();
        return false;
    }
    const QString answer = ask_project_folder();
    if (answer.isEmpty())
        return false;
    use_project_folder(answer);
    return true;
}

QString MainWindow::ask_project_folder()
{
    // The dialog opens inside the folder itself; a file name in it would fill the name field.
    const QString start = settings
                              .value(app_settings::path_image_loaded,
                                     QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
                              .toString();
    vel::file_dialog dialog(this, tr("Select Project Folder"), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (vel::message_box::run_modal(&dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

void MainWindow::use_project_folder(const QString& folder)
{
    // Loading the folder makes it the project folder: watched, remembered and shown.
    do_load_image(folder, false);
}

QString MainWindow::existing_file_in_folder(const QString& folder, const QString& name)
{
    return project_file_writer::existing_file_in_folder(folder, name);
}

bool MainWindow::write_bytes_replacing_file(const QString& path, const QByteArray& bytes, QString* failed_path)
{
    return project_file_writer::write_bytes_replacing_file(path, bytes, failed_path);
}
