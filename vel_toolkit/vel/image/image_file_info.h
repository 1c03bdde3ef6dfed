#pragma once

#include "exif_tag_map.h"

namespace vel {

// What an image knows about the file it came from: its tags and its kind.
// All empty or false for images made in memory.
struct image_file_info
{
    exif_tag_map exif_tags;
    bool is_jpeg = false;
    bool is_tiff = false;
    bool is_raw = false;

    void copy_file_info(const image_file_info& other)
    {
        exif_tags = other.exif_tags;
        is_jpeg = other.is_jpeg;
        is_tiff = other.is_tiff;
        is_raw = other.is_raw;
    }
};

} // namespace vel
