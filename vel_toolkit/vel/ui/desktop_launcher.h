#pragma once

#include <QCoreApplication>
#include <QString>

class QUrl;
class QWidget;

namespace vel {

// Hands a folder, a file or a web page to the desktop. When nothing can be started (no file manager
// or web browser on the system, or a page address that is not opened), a box titled with the action
// tells the user the path or address, selectable, so that they can open it themselves.
class desktop_launcher
{
    Q_DECLARE_TR_FUNCTIONS(desktop_launcher)

public:
    // The folder itself in the file manager.
    static bool show_folder(QWidget* parent, const QString& title, const QString& folder);
    // The folder that holds the file, in the file manager (also when the file itself is gone).
    static bool reveal_file(QWidget* parent, const QString& title, const QString& path);
    // The page in the web browser; only https (or http to this computer) is opened.
    static bool open_web_page(QWidget* parent, const QString& title, const QUrl& url);

private:
    static void tell(QWidget* parent, const QString& title, const QString& text);
};

} // namespace vel
