/*
 * Loads an image through FreeImage and then applies the steps that depend on its type and
 * metadata. For an ordinary file, load sets the type flags from the path, reads the tags, decodes,
 * and turns the image upright if asked; raw tone correction comes last. The constructor goes
 * through the same load.
 */
#include "image_unified_freeimage.h"

#include "exif_orientation_code.h"
#include "metadata_bridge.h"
#include "raw_file_name_filters.h"
#include "raw_tone_correction.h"

namespace vel {

image_unified<image_freeimage>::image_unified(const QString& path, bool skip_metadata, bool unused,
                                              bool correct_orientation)
{
    const file_type_flags flags = file_type_flags_from_path(path);
    is_jpeg = flags.is_jpeg;
    is_tiff = flags.is_tiff;
    load(path, skip_metadata, unused, correct_orientation);
}

bool image_unified<image_freeimage>::load(const QString& path, bool skip_metadata, bool, bool correct_orientation)
{
    // Resources are ours: no metadata, and the flags stay as they were.
    if (skip_metadata || path.startsWith(QLatin1Char(':'))) {
        image_freeimage::operator=(image_freeimage(path, false, exif_tags));
    } else {
        const file_type_flags flags = file_type_flags_from_path(path);
        is_jpeg = flags.is_jpeg;
        is_tiff = flags.is_tiff;
        is_raw = flags.is_raw;
        exif_tags = metadata_read_tags(path, false, false);
        const QString orientation = exif_tags[QStringLiteral("Orientation")];
        // The tags must be read before this, because decoding takes them as input.
        image_freeimage::operator=(image_freeimage(path, false, exif_tags));
        const int code = exif_orientation_code(orientation);
        if (correct_orientation && code != 0)
            this->correct_orientation(code, true);
    }
    // Reached from both branches; the first leaves is_raw at its earlier value.
    if (is_raw)
        apply_raw_tone_correction(*this);
    return bool(*this);
}

} // namespace vel
