/*
 * Mirrors and quarter-turns bitmaps in bands. The flips swap pixels in place, while a quarter turn
 * fills a second bitmap with width and height exchanged and then puts it in the place of the old
 * one. Two free functions do similar work on a decoded bitmap before it becomes an image: they
 * return a 32-bit result, reverse the row order of a 24-bit source on the way, and leave the
 * decoded bitmap to the caller.
 */
#include "image_freeimage.h"

#include "freeimage_pixel_memory.h"
#include "image_threaded_process.h"
#include "quarter_turn.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace vel {

namespace {

// Runs swap(band, bytes per pixel) over the image in bands of rows, or of
// columns; an image without pixels is left alone.
template<class Swap>
void swap_in_bands(const image_freeimage& image, bool columns, Swap swap)
{
    const int b = image.bytes_per_pixel();
    if (b == 0)
        return;
    image_threaded_process<0>(QRect(0, 0, image.width(), image.height()),
                              [swap, b](const QRect& band) { swap(band, b); }, columns);
}

// temp must hold n bytes, and a and b must not overlap, as memcpy requires. Both flips stop at the
// middle, so they never hand over the same run twice.
void swap_runs(unsigned char* a, unsigned char* b, unsigned char* temp, std::size_t n)
{
    std::memcpy(temp, a, n);
    std::memcpy(a, b, n);
    std::memcpy(b, temp, n);
}

} // namespace

void image_freeimage::flip_horizontal()
{
    const int w = width();
    const image_freeimage* self = this;
    swap_in_bands(*this, false, [self, w](const QRect& band, int b) {
        auto temp = std::make_unique<unsigned char[]>(std::size_t(b));
        for (int y = band.top(); y <= band.bottom(); ++y) {
            unsigned char* row = self->data_row(y);
            // Half the width is enough, since each step settles two pixels: with w = 5, columns 0
            // and 1 change places with 4 and 3, and column 2 stays.
            for (int x = 0; x < w / 2; ++x)
                swap_runs(row + std::size_t(x) * b, row + std::size_t(w - 1 - x) * b, temp.get(), std::size_t(b));
        }
    });
}

void image_freeimage::flip_vertical()
{
    const int h = height();
    const image_freeimage* self = this;
    // Bands of columns, not rows: rows y and h - 1 - y would often fall into different row bands,
    // and two bands would then write the same pixels. A column band owns its part of both rows.
    swap_in_bands(*this, true, [self, h](const QRect& band, int b) {
        // A band of columns 100 to 199 at 4 bytes per pixel swaps runs of 400 bytes, starting 400
        // bytes into each row.
        const std::size_t run = std::size_t(band.width()) * std::size_t(b);
        const std::size_t offset = std::size_t(band.left()) * std::size_t(b);
        // Made inside the band, so no two bands share a buffer.
        auto temp = std::make_unique<unsigned char[]>(run);
        for (int y = 0; y < h / 2; ++y)
            swap_runs(self->data_row(y) + offset, self->data_row(h - 1 - y) + offset, temp.get(), run);
    });
}

template<bool Clockwise>
void image_freeimage::rotate_quarter()
{
    const int w = width();
    const int h = height();
    const int b = bytes_per_pixel();
    if (!bitmap || b == 0)
        return;
    // Every pixel is written: a 32-bit result need not be cleared first.
    const bool plain_32 = FreeImage_GetImageType(bitmap) == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 32;
    FIBITMAP* turned = plain_32 ? freeimage_pixel_memory::allocate_uncleared(h, w)
                                : FreeImage_AllocateT(FreeImage_GetImageType(bitmap), h, w,
                                                      int(FreeImage_GetBPP(bitmap) & ~7u));
    // The old bitmap is still in place here, so a failed allocation leaves the image as it was.
    if (!turned)
        return;
    // Keep what saving writes: the embedded profile and the (swapped) resolution.
    copy_embedded_profile_to(turned);
    FreeImage_SetDotsPerMeterX(turned, FreeImage_GetDotsPerMeterY(bitmap));
    FreeImage_SetDotsPerMeterY(turned, FreeImage_GetDotsPerMeterX(bitmap));
    const quarter_turn turn{data_row(0), std::ptrdiff_t(bytes_per_line()), FreeImage_GetScanLine(turned, 0),
                            std::ptrdiff_t(FreeImage_GetPitch(turned)), w, h};
    // The bands divide the source area, w x h, not the turned one.
    image_threaded_process<0>(QRect(0, 0, w, h), [turn, b](const QRect& band) {
        switch (b) {
        case 4: turn.band32<Clockwise, 4>(band); break;
        case 3: turn.band<Clockwise, 3>(band); break;
        case 1: turn.band<Clockwise, 1>(band); break;
        // Other pixel sizes, such as 2 or 6 bytes, pass b at run time instead of as a template
        // argument.
        default: turn.band<Clockwise, 0>(band, b); break;
        }
    }, false);
    // The bands read from the old bitmap, so it can go only after they are done. Row pointers
    // fetched before the turn are stale from here on.
    freeimage_pixel_memory::unload(bitmap);
    bitmap = turned;
}

void image_freeimage::rotate_90()
{
    rotate_quarter<true>();
}

void image_freeimage::rotate_270()
{
    rotate_quarter<false>();
}

// Takes over `prepared`, which may be null: it is either filled and returned or unloaded.
// `decoded` must have 24 or 32 bits per pixel, because anything but 32 is read as three bytes per
// pixel. Returns null when no bitmap could be allocated.
FIBITMAP* widened_quarter_turn(FIBITMAP* decoded, bool clockwise, FIBITMAP* prepared)
{
    const int w = int(FreeImage_GetWidth(decoded));
    const int h = int(FreeImage_GetHeight(decoded));
    // For a decoded 4000 x 3000 image, only a 32-bit bitmap 3000 wide and 4000 high can be reused.
    const bool fits = prepared && FreeImage_GetImageType(prepared) == FIT_BITMAP && FreeImage_GetBPP(prepared) == 32
        && int(FreeImage_GetWidth(prepared)) == h && int(FreeImage_GetHeight(prepared)) == w;
    if (prepared && !fits)
        FreeImage_Unload(prepared);
    FIBITMAP* turned = fits ? prepared : FreeImage_AllocateT(FIT_BITMAP, h, w, 32); // as rotate_quarter allocates
    if (!turned)
        return nullptr;
    FreeImage_SetDotsPerMeterX(turned, FreeImage_GetDotsPerMeterY(decoded));
    FreeImage_SetDotsPerMeterY(turned, FreeImage_GetDotsPerMeterX(decoded));
    const std::ptrdiff_t pitch = std::ptrdiff_t(FreeImage_GetPitch(decoded));
    const bool wide = FreeImage_GetBPP(decoded) == 32;
    const quarter_turn turn{FreeImage_GetScanLine(decoded, wide ? 0 : h - 1), wide ? pitch : -pitch,
                            FreeImage_GetScanLine(turned, 0), std::ptrdiff_t(FreeImage_GetPitch(turned)), w, h};
    image_threaded_process<0>(QRect(0, 0, w, h), [turn, clockwise, wide](const QRect& band) {
        if (wide)
            clockwise ? turn.band32<true, 4>(band) : turn.band32<false, 4>(band);
        else
            clockwise ? turn.band32<true, 3>(band) : turn.band32<false, 3>(band);
    }, false);
    return turned;
}

// Expects 24-bit pixels, since each row goes through the 24-to-32 conversion. Returns null when
// the allocation fails.
FIBITMAP* widened_upright(FIBITMAP* decoded)
{
    const int w = int(FreeImage_GetWidth(decoded));
    const int h = int(FreeImage_GetHeight(decoded));
    FIBITMAP* wide = freeimage_pixel_memory::allocate_uncleared(w, h);
    if (!wide)
        return nullptr;
    FreeImage_CloneMetadata(wide, decoded);
    FreeImage_SetDotsPerMeterX(wide, FreeImage_GetDotsPerMeterX(decoded));
    FreeImage_SetDotsPerMeterY(wide, FreeImage_GetDotsPerMeterY(decoded));
    // Each band writes its own new rows; FreeImage's own widening of a row.
    image_threaded_process<0>(QRect(0, 0, w, h), [=](const QRect& band) {
        for (int y = band.top(); y <= band.bottom(); ++y)
            FreeImage_ConvertLine24To32(FreeImage_GetScanLine(wide, y), FreeImage_GetScanLine(decoded, h - 1 - y), w);
    }, false, 7);
    return wide;
}

} // namespace vel
