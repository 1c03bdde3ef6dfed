/*
 * Asks the desktop to open a folder, the folder of a file or a web page, and explains a failure in
 * a message box. Each public method makes the attempt first and returns true without a box when it
 * works. Only after a failure does it look at the disk or the address to choose between two texts.
 * All three then go through tell and return false, so a caller need not report the failure again.
 */
#include "vel/ui/desktop_launcher.h"

#include "platform/file_browser.h"
#include "vel/system/open_web_url.h"
#include "vel/ui/message_box.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace vel {

bool desktop_launcher::show_folder(QWidget* parent, const QString& title, const QString& folder)
{
    if (platform::file_browser::show_folder(folder))
        return true;
    const QString shown = QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath());
    tell(parent, title,
         QFileInfo(folder).isDir()
             ? tr("No file browser could be started. The folder is here:\n\n%1").arg(shown)
             : tr("The folder does not exist:\n\n%1").arg(shown));
    return false;
}

bool desktop_launcher::reveal_file(QWidget* parent, const QString& title, const QString& path)
{
    if (platform::file_browser::reveal(path))
        return true;
    const QFileInfo info(path);
    // The test is on the parent folder, not on the file: with /a present but /a/b.txt gone, the
    // user still gets the first text with the path /a/b.txt.
    tell(parent, title,
         QFileInfo(info.absolutePath()).isDir()
             ? tr("No file browser could be started. The file is here:\n\n%1")
                   .arg(QDir::toNativeSeparators(info.absoluteFilePath()))
             : tr("The folder does not exist:\n\n%1").arg(QDir::toNativeSeparators(info.absolutePath())));
    return false;
}

bool desktop_launcher::open_web_page(QWidget* parent, const QString& title, const QUrl& url)
{
    if (open_web_url(url))
        return true;
    const QString shown = url.toDisplayString();
    tell(parent, title,
         is_openable_web_url(url)
             ? tr("No web browser could be started. The page is at:\n\n%1").arg(shown)
             : tr("Only https pages are opened, and this address is none:\n\n%1").arg(shown));
    return false;
}

void desktop_launcher::tell(QWidget* parent, const QString& title, const QString& text)
{
    message_box box(QMessageBox::Information, title, text, QMessageBox::NoButton, parent);
    message_box::initMessageBox(&box, QMessageBox::Ok, QMessageBox::NoButton);
    // The path or address can be selected and copied.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    message_box::runMessageBox(&box);
}

} // namespace vel
