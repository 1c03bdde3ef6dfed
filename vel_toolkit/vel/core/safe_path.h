#pragma once

#include <QString>

namespace vel {

// The longest name, in UTF-8 bytes, made from outside text: the file system's
// 255 less room for what the program adds to such a name later (an extension,
// a number like " 999999" or "_999999", ".part", a temporary file's tail).
inline constexpr int safe_name_max_bytes = 255 - 32;

// Turns a name from outside (a service, a dropped file, a user's text) into
// exactly one path component: "/", "\\", control characters and a leading
// ":" (Qt's mark of a resource path) become "_", the result is cut to
// `max_utf8_bytes` (never more than safe_name_max_bytes) on a character
// boundary, before a short extension, which stays whole, and "", "." or ".."
// give `replacement_for_empty` instead. Callers apply their own naming rules
// first; this is the last word on what reaches the file system.
QString safe_path_component(const QString& name, const QString& replacement_for_empty = QStringLiteral("_"),
                            int max_utf8_bytes = safe_name_max_bytes);

// Whether `name` is one component as safe_path_component makes them, within
// the file system's own 255 bytes: for names read back, which an earlier
// version may have made longer than the names made now.
bool is_one_path_component(const QString& name);

// Whether `path` names something strictly below `folder`, after both are
// made absolute and cleaned, with symbolic links resolved as far as the paths
// exist (so a link inside the folder that points out of it is caught).
bool path_lies_inside(const QString& folder, const QString& path);

} // namespace vel
