#pragma once

#include <QString>

// The file name Save Image gives the shown picture in the project folder: the
// shown file's or DAM asset's name without an earlier timestamp, then the new
// timestamp and the suffix, as one safe path component (an asset's name is
// outside text: no separators, no control characters).
QString save_image_name(const QString& shown_name, const QString& timestamp_suffix, const QString& suffix);
