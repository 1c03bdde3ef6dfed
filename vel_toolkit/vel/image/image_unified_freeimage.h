#pragma once

#include "image_crossbreed.h"
#include "image_file_info.h"
#include "image_freeimage.h"
#include "image_unified.h"
#include "pixel_argb.h"

#include <QSize>
#include <QString>

namespace vel {

struct policy_get_safe;

// The image of the main view, of the AI requests and of every opened file.
template<>
class image_unified<image_freeimage> : public image_freeimage, public image_file_info
{
public:
    image_unified() = default;
    image_unified(int w, int h, bool fill_black);
    explicit image_unified(const image_unified<image_crossbreed>& src);
    image_unified(image_freeimage&& storage) noexcept : image_freeimage(std::move(storage)) {}
    image_unified(const image_unified& other) = default;
    image_unified(image_unified&& other) noexcept = default;
    image_unified& operator=(const image_unified& other);
    image_unified& operator=(image_unified&& other) noexcept;
    ~image_unified() = default;

    // Turns the image upright; codes 2 to 8 (6 counter-clockwise, 8 clockwise).
    void correct_orientation(int code, bool unused);

    void gamma(float g);
    void adjust_black_white(float percent);
    void fill(pixel_argb v);

    // A rectangle of the image, also partly or wholly outside; Policy decides
    // what a read outside gives.
    template<class Result, class Policy>
    Result copy(int x, int y, int w, int h, pixel_argb fill) const;

    // Nearest neighbour; sources of 2 pixels or less in a direction come back as copies.
    image_unified scaled_fast(int w, int h) const;
    // Area average when shrinking, bilinear interpolation when enlarging; 1 or 4 bytes per pixel.
    image_unified scaled_bilinear(int w, int h) const;

    // ---- loading and saving: owned by image_unified_freeimage_load.cpp / image_unified_freeimage_save.cpp ----
    image_unified(const QString& path, bool skip_metadata, bool unused, bool correct_orientation);

    // Reads the tags through the metadata bridge, decodes, turns the picture
    // upright and tone-corrects raw files; true when the image has pixels.
    bool load(const QString& path, bool skip_metadata, bool unused, bool correct_orientation);
    // load() of a picture only shown within `box`: a JPEG may decode shrunk
    // while both its sides stay at least twice the box's larger side. Gives
    // the upright size of the whole picture.
    QSize load_for_box(const QString& path, QSize box);

    // Writes the pixels and then the (filtered) tags into a temporary file in
    // the target's folder and renames it over the target; true when the pixels
    // were written. An existing file is never lost on failure.
    bool save(const QString& path, const QString& format, int quality, save_libraries library, bool copy_tags,
              bool reset_orientation, bool skip_metadata) const;
    bool save(const QString& path, int quality, save_libraries library, bool copy_tags, bool reset_orientation,
              bool skip_metadata) const;
    // ---- end of loading and saving ----

private:
    // Loads upright or not; the decode runs while the tags are read. Gives
    // the orientation code applied (0: none).
    int load_decoding_meanwhile(const QString& path, bool upright, int size_hint);
};

template<>
image_unified<image_freeimage> image_unified<image_freeimage>::copy<image_unified<image_freeimage>, policy_get_safe>(
    int x, int y, int w, int h, pixel_argb fill) const;

} // namespace vel
