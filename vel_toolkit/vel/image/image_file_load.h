#pragma once

#include "exif_orientation_code.h"
#include "metadata_bridge.h"
#include "raw_file_name_filters.h"
#include "raw_tone_correction.h"

#include <QString>

namespace vel {

// The start of the storages' path constructors: the kind from the suffix
// (is_raw is left to the load), then the load.
template<class Image>
void construct_from_file(Image& image, const QString& path, bool skip_metadata, bool unused,
                         bool correct_orientation)
{
    const file_type_flags flags = file_type_flags_from_path(path);
    image.is_jpeg = flags.is_jpeg;
    image.is_tiff = flags.is_tiff;
    image.load(path, skip_metadata, unused, correct_orientation);
}

// The flags from the suffix and the tags given; gives the orientation code of
// the tags (0: none).
template<class Image>
int take_kind_and_tags(Image& image, const QString& path, exif_tag_map tags)
{
    const file_type_flags flags = file_type_flags_from_path(path);
    image.is_jpeg = flags.is_jpeg;
    image.is_tiff = flags.is_tiff;
    image.is_raw = flags.is_raw;
    image.exif_tags = std::move(tags);
    return exif_orientation_code(image.exif_tags[QStringLiteral("Orientation")]);
}

// The flags from the suffix and the tags from the metadata bridge (only
// those named, when names are given); gives the orientation code of the
// tags (0: none).
template<class Image>
int read_kind_and_tags(Image& image, const QString& path, const QStringList* names = nullptr)
{
    return take_kind_and_tags(image, path,
                              names ? metadata_read_named_tags(path, *names) : metadata_read_tags(path, false, false));
}

// The load the storages share; decode() fills the pixels from the path and
// the image's tags. Resources are ours: no metadata, and the flags stay as
// they were. Otherwise the flags come from the suffix, the tags from the
// metadata bridge, and the picture is turned upright (TIFFs only when
// turn_tiffs). Raw files get their tone curve.
template<class Image, class Decode>
void load_image_file(Image& image, const QString& path, bool skip_metadata, bool correct_orientation,
                     bool turn_tiffs, Decode decode)
{
    if (skip_metadata || path.startsWith(QLatin1Char(':'))) {
        decode();
    } else {
        const int code = read_kind_and_tags(image, path);
        decode();
        if (correct_orientation && (turn_tiffs || !image.is_tiff) && code != 0)
            image.correct_orientation(code, true);
    }
    if (image.is_raw)
        apply_raw_tone_correction(image);
}

} // namespace vel
