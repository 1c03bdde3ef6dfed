/*
 * Loads a file into the Qt-backed image, on construction or through load(), by giving shared
 * loading helpers the work, with the decode passed to load_image_file as a callback.
 */
#include "image_unified_crossbreed.h"

#include "image_file_load.h"
#include "image_out_of_memory.h"

namespace vel {

image_unified<image_crossbreed>::image_unified(const QString& path, bool skip_metadata, bool unused,
                                               bool correct_orientation)
{
    construct_from_file(*this, path, skip_metadata, unused, correct_orientation);
}

bool image_unified<image_crossbreed>::load(const QString& path, bool skip_metadata, bool, bool correct_orientation)
{
    // This storage leaves TIFFs as they are stored.
    load_image_file(*this, path, skip_metadata, correct_orientation, false,
                    [&] { assign_image_checked(*this, image_crossbreed(path, false, exif_tags)); });
    // Success means that the image holds pixels, whatever became of the tags.
    return !isNull();
}

} // namespace vel
