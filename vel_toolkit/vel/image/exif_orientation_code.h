#pragma once

#include <QString>

namespace vel {

// The correct_orientation code for ExifTool's "Orientation" text, 0 when the
// text names no transform. Note the quarter turns: "Rotate 90 CW" gives 8
// (clockwise) and "Rotate 270 CW" gives 6, the reverse of the EXIF numbers.
int exif_orientation_code(const QString& orientation_text);

} // namespace vel
