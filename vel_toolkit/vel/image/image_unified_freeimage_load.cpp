#include "image_unified_freeimage.h"

#include "image_file_load.h"

namespace vel {

image_unified<image_freeimage>::image_unified(const QString& path, bool skip_metadata, bool unused,
                                              bool correct_orientation)
{
    construct_from_file(*this, path, skip_metadata, unused, correct_orientation);
}

bool image_unified<image_freeimage>::load(const QString& path, bool skip_metadata, bool, bool correct_orientation)
{
    load_image_file(*this, path, skip_metadata, correct_orientation, true,
                    [&] { image_freeimage::operator=(image_freeimage(path, false, exif_tags)); });
    return bool(*this);
}

} // namespace vel
