#pragma once

#include "vel/image/image_unified_crossbreed.h"
#include "vel/image/image_unified_freeimage.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <functional>

namespace bl::test {

using pixel_rows = QList<QList<std::uint32_t>>;

// 32-bit images whose pixels are the given rows, top row first.
vel::image_unified<vel::image_freeimage> freeimage_from(const pixel_rows& rows);
vel::image_unified<vel::image_crossbreed> crossbreed_from(const pixel_rows& rows);

// An 8-bit grey FreeImage bitmap with the given rows of samples.
vel::image_unified<vel::image_freeimage> grey_from(const pixel_rows& rows);

pixel_rows pixels_of(const vel::image_unified<vel::image_freeimage>& image);
pixel_rows pixels_of(const vel::image_unified<vel::image_crossbreed>& image);

// Sets the band count of calls without one for as long as it lives.
class band_count_scope
{
public:
    explicit band_count_scope(int n);
    ~band_count_scope();
};

// Tags as ExifTool would give them, only the orientation text (none for an
// empty one), for as long as it lives.
class orientation_tags
{
public:
    explicit orientation_tags(const QString& text);
    ~orientation_tags();
};

// A Little CMS profile with a wide red primary, so red and blue differ.
void* make_wide_red_profile();

} // namespace bl::test
