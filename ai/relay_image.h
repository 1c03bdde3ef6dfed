#pragma once

#include "vel/image/exif_tag_map.h"
#include "vel/image/image_unified_freeimage.h"

#include <QSize>
#include <QString>

namespace vel::api_proxy {

// The image type that the relay requests take and return.
using relay_image = vel::image_unified<vel::image_freeimage>;

inline QSize relay_image_size(const relay_image& image)
{
    return QSize(image.width(), image.height());
}

// An image file from disk for the size checks of an edit; 0 x 0 when it
// cannot be read.
inline relay_image load_relay_image_file(const QString& path)
{
    return relay_image(vel::image_freeimage(path, true, vel::exif_tag_map()));
}

} // namespace vel::api_proxy
