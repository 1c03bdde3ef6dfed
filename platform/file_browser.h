#pragma once

#include <QString>

namespace platform {

// The desktop's file manager. Linux file managers have no common "select this file" request, so
// revealing opens the folder that holds the file; no command is ever run.
class file_browser
{
public:
    // Opens the folder that holds the path, also when the file itself is gone; false when that
    // folder does not exist or the desktop refused.
    static bool reveal(const QString& path);
    // Opens the folder itself; false when it does not exist or the desktop refused.
    static bool show_folder(const QString& folder);
};

} // namespace platform
