/*
 * Applies an orientation code from 2 to 8 to an image and times the work; other codes leave the
 * pixels alone. The FreeImage variant chains the in-place flips and quarter turns of its base
 * class. The crossbreed variant computes where each pixel belongs and copies it once into a new
 * image, which then replaces the old one.
 */
#include "image_unified_crossbreed.h"
#include "image_unified_freeimage.h"

#include "image_threaded_process.h"
#include "vel/core/timer.h"

#include <cstring>
#include <string>

namespace vel {

void image_unified<image_freeimage>::correct_orientation(int code, bool)
{
    timer t("correct_orientation", false, 0, timer::hierarchy_mode_default(), true);
    const auto step = [this, &t](void (image_freeimage::*op)(), const char* name) {
        (this->*op)();
        // Counted after the operation; a quarter turn exchanges width and height, but their
        // product stays the same.
        t.add_step(name, width() * height() * bytes_per_pixel());
    };
    switch (code) {
    case 2: step(&image_freeimage::flip_horizontal, "flip_horizontal"); break;
    case 3:
        step(&image_freeimage::flip_horizontal, "flip_horizontal");
        step(&image_freeimage::flip_vertical, "flip_vertical");
        break;
    case 4: step(&image_freeimage::flip_vertical, "flip_vertical"); break;
    // In codes 5 and 7 the mirroring must come first: turning before mirroring would give each the
    // result of the other.
    case 5:
        step(&image_freeimage::flip_horizontal, "flip_horizontal");
        step(&image_freeimage::rotate_270, "rotate_270");
        break;
    case 6: step(&image_freeimage::rotate_270, "rotate_270"); break;
    case 7:
        step(&image_freeimage::flip_horizontal, "flip_horizontal");
        step(&image_freeimage::rotate_90, "rotate_90");
        break;
    case 8: step(&image_freeimage::rotate_90, "rotate_90"); break;
    default: break;
    }
}

namespace {

// Where the source pixel (x, y) of a w x h image lands, for codes 2 to 4.
QPoint mirror_target(int code, int x, int y, int w, int h)
{
    // With w = 4 and h = 3, code 3 sends (0, 0) to (3, 2).
    switch (code) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    default: return {x, h - 1 - y};
    }
}

// Which source pixel of a w x h image lands on the result pixel (rx, ry), for codes 5 to 8.
QPoint turn_source(int code, int rx, int ry, int w, int h)
{
    // With w = 4 and h = 3 the result is 3 x 4: for code 6, its pixel (0, 0) comes from (3, 0) and
    // (2, 3) from (0, 2).
    switch (code) {
    case 5: return {ry, rx};
    case 6: return {w - 1 - ry, rx};
    case 7: return {w - 1 - ry, h - 1 - rx};
    default: return {ry, h - 1 - rx};
    }
}

} // namespace

void image_unified<image_crossbreed>::correct_orientation(int code, bool)
{
    timer t("correct_orientation", false, 0, timer::hierarchy_mode_default(), true);
    if (code >= 2 && code <= 8 && !isNull()) {
        // The copying below moves 4 bytes per pixel, so other depths are converted first, and such
        // an image stays 32-bit afterwards.
        const QImage source = depth() == 32 ? QImage(*this) : convertToFormat(QImage::Format_ARGB32);
        const int w = source.width();
        const int h = source.height();
        const bool turns = code >= 5;
        image_unified result(turns ? h : w, turns ? w : h, false);
        if (!result.isNull()) {
            const uchar* src = source.constBits();
            const qsizetype src_line = source.bytesPerLine();
            uchar* dst = result.data_ptr();
            const qsizetype dst_line = result.bytesPerLine();
            const auto at = [](auto* base, qsizetype line, QPoint p) { return base + p.y() * line + p.x() * 4; };
            if (!turns) {
                // Bands of source rows are enough here: a mirror maps each pixel to a target of
                // its own, so no two bands write the same one.
                image_threaded_process<image_crossbreed, 0>(result, QRect(0, 0, w, h), [=](image_unified&, const QRect& band) {
                    for (int y = band.top(); y <= band.bottom(); ++y)
                        for (int x = 0; x < w; ++x)
                            std::memcpy(at(dst, dst_line, mirror_target(code, x, y, w, h)), at(src, src_line, QPoint(x, y)), 4);
                }, false);
            } else {
                // These bands are rows of the result, h wide and w high, and each pixel is fetched
                // from the source. Going by source rows would make every band write into all
                // result rows.
                image_threaded_process<image_crossbreed, 0>(result, QRect(0, 0, h, w), [=](image_unified&, const QRect& band) {
                    for (int ry = band.top(); ry <= band.bottom(); ++ry)
                        for (int rx = 0; rx < h; ++rx)
                            std::memcpy(at(dst, dst_line, QPoint(rx, ry)), at(src, src_line, turn_source(code, rx, ry, w, h)), 4);
                }, false);
            }
            // Must come before the assignment, which overwrites the file info still held by *this.
            result.copy_file_info(*this);
            *this = result;
        }
    }
    t.add_step("Orientation " + std::to_string(code), width() * height() * (depth() / 8));
}

} // namespace vel
