/*
 * Loads through Qt; a file Qt cannot decode leaves a null image.
 */
#include "image_crossbreed.h"

namespace vel {

image_crossbreed::image_crossbreed(const QString& path, bool, const exif_tag_map&)
    : QImage(QImage(path).convertToFormat(QImage::Format_ARGB32, Qt::ColorOnly))
{
}

} // namespace vel
