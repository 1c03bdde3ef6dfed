#pragma once

#include <QString>

namespace vel {

// Turns a name from outside (a service, a dropped file, a user's text) into
// exactly one path component: "/", "\\" and control characters become "_",
// the result is cut to `max_utf8_bytes` on a character boundary, and "", "."
// or ".." give `replacement_for_empty` instead. Callers apply their own
// naming rules first; this is the last word on what reaches the file system.
QString safe_path_component(const QString& name, const QString& replacement_for_empty = QStringLiteral("_"),
                            int max_utf8_bytes = 255);

// Whether `path` names something strictly below `folder`, after both are
// made absolute and cleaned, with symbolic links resolved as far as the paths
// exist (so a link inside the folder that points out of it is caught).
bool path_lies_inside(const QString& folder, const QString& path);

} // namespace vel
