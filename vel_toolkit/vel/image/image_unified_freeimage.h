#pragma once

#include "image_crossbreed.h"
#include "image_file_info.h"
#include "image_freeimage.h"
#include "image_unified.h"
#include "pixel_argb.h"

#include <QSize>
#include <QtCore/qnamespace.h>
#include <QString>
#include <QStringList>

namespace vel {

class image_decode_ahead;

struct policy_get_safe;

// What a picture loaded for a box is of its file's whole picture.
struct box_load
{
    QSize whole;                 // the whole picture's upright size; 0 x 0 when nothing was loaded
    int reduction = 1;         // the decode is at 1 / reduction of the stored picture
    Qt::Orientations mirrored; // the axes that the upright turn reversed
};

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
    // The same results written into `into`, whose pixel memory is kept when
    // it already has the result's size and depth: a caller that scales again
    // and again pays for fresh pages once.
    void scaled_fast_into(image_unified& into, int w, int h) const;
    void scaled_bilinear_into(image_unified& into, int w, int h) const;
    // scaled_fast(w, h) of the whole picture that this one was decoded from
    // at a reduction (load_for_box): each result pixel is the decode's pixel
    // whose block holds the whole picture's sample. Plain scaled_fast at a
    // reduction of 1.
    image_unified scaled_fast_from_reduced(const box_load& loaded, int w, int h) const;

    // ---- loading and saving: owned by image_unified_freeimage_load.cpp / image_unified_freeimage_save.cpp ----
    image_unified(const QString& path, bool skip_metadata, bool unused, bool correct_orientation);

    // Reads the tags through the metadata bridge, decodes, turns the picture
    // upright and tone-corrects raw files; true when the image has pixels.
    bool load(const QString& path, bool skip_metadata, bool unused, bool correct_orientation);
    // load() of a picture only shown within `box`: a JPEG may decode shrunk,
    // by the largest of 8, 4 and 2 whose blocks stay within half the spacing
    // of the box's nearest samples. Gives the whole picture's upright size
    // and how the decode relates to it (scaled_fast_from_reduced). With a
    // box, only box_load_tags are read.
    box_load load_for_box(const QString& path, QSize box);
    // load_for_box() with the box_load_tags already read.
    box_load load_for_box_with_tags(const QString& path, QSize box, exif_tag_map tags);
    // load(path, false, false, true) of a file just written from the bytes that
    // `ahead` decodes: the same picture and tags, without decoding it again.
    bool load_decoded_ahead(const QString& path, image_decode_ahead& ahead);
    // The tags of a picture shown small: its turn and colour space, and what
    // a thumbnail shows of it (rating, description).
    static const QStringList& box_load_tags();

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
    int load_decoding_meanwhile(const QString& path, bool upright, int size_hint, const QStringList* tag_names,
                                image_decode_ahead* ahead = nullptr);
    // The decode made into this image, turned upright by the code (into
    // turn_target when given), raw files tone-corrected.
    void finish_upright(FIBITMAP* decoded, const QString& path, int code, FIBITMAP* turn_target);
    // What this image, loaded for a box at 1 / d of the whole picture, is of it.
    box_load box_load_of(QSize whole, int d, int code) const;
};

template<>
image_unified<image_freeimage> image_unified<image_freeimage>::copy<image_unified<image_freeimage>, policy_get_safe>(
    int x, int y, int w, int h, pixel_argb fill) const;

} // namespace vel
