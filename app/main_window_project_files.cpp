/*
 * Passes two file tasks, looking up a name in a folder and writing bytes over a file, straight to
 * project_file_writer without adding checks or state.
 */
#include "main_window.h"

#include "dam/nexo_store.h"
#include "project_file_writer.h"
#include "dam/widget_thumbnail.h"

#include "vel/ui/message_box.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <utility>

QString MainWindow::existing_file_in_folder(const QString& folder, const QString& name)
{
    return project_file_writer::existing_file_in_folder(folder, name);
}

bool MainWindow::write_bytes_replacing_file(const QString& path, const QByteArray& bytes, QString* failed_path)
{
    return project_file_writer::write_bytes_replacing_file(path, bytes, failed_path);
}
