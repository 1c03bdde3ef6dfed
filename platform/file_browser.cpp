/*
 * Opens folders through the desktop's file URL handler; reveal() reduces a path to its parent
 * folder and leaves the existence check to show_folder().
 */
#include "file_browser.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace platform {

bool file_browser::reveal(const QString& path)
{
    return !path.isEmpty() && show_folder(QFileInfo(path).absolutePath());
}

bool file_browser::show_folder(const QString& folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

} // namespace platform
