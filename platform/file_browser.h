#pragma once

#include <QString>

namespace platform {

// The desktop's file manager. Linux file managers have no common "select this file" request, so
// revealing opens the folder that holds the file; no command is ever run.
class file_browser
{
public:
    // False when the path names no existing file or folder, or the desktop refused.
    static bool reveal(const QString& path);
};

} // namespace platform
