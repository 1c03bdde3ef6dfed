#pragma once

#include <QMap>
#include <QString>

namespace vel {

// Tag name (ExifTool's, usually without group prefix) to value text, ordered
// by case-sensitive comparison. A key ending in "#" addresses the numeric value.
using exif_tag_map = QMap<QString, QString>;

} // namespace vel
