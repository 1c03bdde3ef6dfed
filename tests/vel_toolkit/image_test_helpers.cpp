/*
 * Turns plain rows of 32-bit numbers into the image classes under test and back, so that expected
 * and actual pixels compare as lists, and controls two process-wide settings, the band count and
 * the metadata hook. The two scope classes set their global state in the constructor and clear it
 * in the destructor without restoring what was there before. They therefore must not be nested:
 * the end of the inner one also ends the effect of the outer one.
 */
#include "image_test_helpers.h"

#include "vel/core/global_storage.h"
#include "vel/image/image_threaded_process.h"
#include "vel/image/metadata_bridge.h"

#include <lcms2.h>

#include <cstring>
#include <string>

namespace bl::test {

vel::image_unified<vel::image_freeimage> freeimage_from(const pixel_rows& rows)
{
    const int h = int(rows.size());
    // The first row decides the width, and the copy below reads that many pixels from each row, so
    // no row may be shorter. An empty list gives a 0 x 0 image.
    const int w = h ? int(rows[0].size()) : 0;
    vel::image_unified<vel::image_freeimage> image(w, h, false);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.data_row(y), rows[y].constData(), std::size_t(w) * 4);
    return image;
}

vel::image_unified<vel::image_crossbreed> crossbreed_from(const pixel_rows& rows)
{
    const int h = int(rows.size());
    const int w = h ? int(rows[0].size()) : 0;
    vel::image_unified<vel::image_crossbreed> image(w, h, false);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), rows[y].constData(), std::size_t(w) * 4);
    return image;
}

vel::image_unified<vel::image_freeimage> grey_from(const pixel_rows& rows)
{
    const int h = int(rows.size());
    const int w = h ? int(rows[0].size()) : 0;
    vel::image_unified<vel::image_freeimage> image(vel::image_freeimage(w, h, vel::pixel<1, unsigned char>{{0}}));
    // Only the low byte of a number is kept as the sample: 0x1FF becomes 255.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.data_row(y)[x] = static_cast<unsigned char>(rows[y][x]);
    return image;
}

pixel_rows pixels_of(const vel::image_unified<vel::image_freeimage>& image)
{
    pixel_rows rows;
    const int b = image.bytes_per_pixel();
    for (int y = 0; y < image.height(); ++y) {
        QList<std::uint32_t> row;
        for (int x = 0; x < image.width(); ++x) {
            // Starts at zero because a grey pixel fills just one of the four bytes; on a
            // little-endian machine the sample 200 then reads back as 200.
            std::uint32_t v = 0;
            std::memcpy(&v, image.data_row(y) + std::size_t(x) * b, std::size_t(b < 4 ? b : 4));
            row.append(v);
        }
        rows.append(row);
    }
    return rows;
}

pixel_rows pixels_of(const vel::image_unified<vel::image_crossbreed>& image)
{
    pixel_rows rows;
    for (int y = 0; y < image.height(); ++y) {
        QList<std::uint32_t> row;
        for (int x = 0; x < image.width(); ++x)
            row.append(image.pixel(x, y));
        rows.append(row);
    }
    return rows;
}

band_count_scope::band_count_scope(int n)
{
    // Erased first, so that the insert never meets an entry left from before.
    vel::global_storage<std::string, int>::erase("custom_core_count");
    vel::global_storage<std::string, int>::insert("custom_core_count", n);
    // Small test pictures are cut into as many bands as asked for.
    vel::global_storage<std::string, int>::erase(vel::band_floor_setting);
    vel::global_storage<std::string, int>::insert(vel::band_floor_setting, 0);
}

orientation_tags::orientation_tags(const QString& text)
{
    vel::metadata_bridge bridge;
    // The text is captured by value, since the hook is called long after the constructor's
    // argument has gone. The path is ignored: every file gets the same orientation.
    bridge.read_tags = [text](const QString&, bool, bool) {
        vel::exif_tag_map tags;
        if (!text.isEmpty())
            tags.insert(QStringLiteral("Orientation"), text);
        return tags;
    };
    vel::set_metadata_bridge(bridge);
}

orientation_tags::~orientation_tags()
{
    vel::set_metadata_bridge({});
}

band_count_scope::~band_count_scope()
{
    vel::global_storage<std::string, int>::erase("custom_core_count");
    vel::global_storage<std::string, int>::erase(vel::band_floor_setting);
}

void* make_wide_red_profile()
{
    cmsCIExyY white{0.3127, 0.3290, 1.0};
    cmsCIExyYTRIPLE primaries{{0.73, 0.26, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsToneCurve* curves[3] = {linear, linear, linear};
    void* profile = cmsCreateRGBProfile(&white, &primaries, curves);
    // Little CMS stores its own copy of the curves in the profile, so the one curve shared by the
    // three channels can go now. The caller has to close the returned profile.
    cmsFreeToneCurve(linear);
    return profile;
}

} // namespace bl::test
