#pragma once

#include "file_sorting.h"

#include <QFileInfo>
#include <QString>

#include <string>

namespace vel {

// The image file `step` places after (positive) or before (negative) the file
// at path in its folder, wrapping around; empty when the folder holds none.
// with_raw adds the raw camera patterns to the listing.
QFileInfo next_prev_file_in_folder(const QString& path, int step, bool with_raw, file_sorting order);
QFileInfo next_prev_file_in_folder(const QString& path, int step, bool with_raw, const std::string& order);

} // namespace vel
