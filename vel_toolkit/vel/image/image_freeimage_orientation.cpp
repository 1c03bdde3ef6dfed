#include "image_freeimage.h"

#include "image_threaded_process.h"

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

// A quarter turn from one pixel buffer into another, in square tiles so that
// both the rows read and the rows written stay in the cache.
struct quarter_turn
{
    static constexpr int tile = 64;

    const unsigned char* source;
    std::ptrdiff_t source_pitch;
    unsigned char* target;
    std::ptrdiff_t target_pitch;
    int w;
    int h;

    // B: bytes per pixel known at compile time, or 0 for `bytes` at run time.
    template<bool Clockwise, int B>
    void band(const QRect& rows, int bytes = B) const
    {
        const std::size_t n = std::size_t(B ? B : bytes);
        for (int y0 = rows.top(); y0 <= rows.bottom(); y0 += tile) {
            const int y1 = std::min(y0 + tile, rows.bottom() + 1);
            for (int x0 = 0; x0 < w; x0 += tile) {
                const int x1 = std::min(x0 + tile, w);
                for (int y = y0; y < y1; ++y) {
                    const unsigned char* src = source + y * source_pitch + std::ptrdiff_t(x0) * std::ptrdiff_t(n);
                    const std::ptrdiff_t tx = Clockwise ? h - 1 - y : y;
                    // Source pixel x lands in target row ty(x) at column tx.
                    unsigned char* dst = target + tx * std::ptrdiff_t(n);
                    for (int x = x0; x < x1; ++x, src += n) {
                        const std::ptrdiff_t ty = Clockwise ? x : w - 1 - x;
                        std::memcpy(dst + ty * target_pitch, src, B ? std::size_t(B) : n);
                    }
                }
            }
        }
    }
};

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
            for (int x = 0; x < w / 2; ++x)
                swap_runs(row + std::size_t(x) * b, row + std::size_t(w - 1 - x) * b, temp.get(), std::size_t(b));
        }
    });
}

void image_freeimage::flip_vertical()
{
    const int h = height();
    const image_freeimage* self = this;
    swap_in_bands(*this, true, [self, h](const QRect& band, int b) {
        const std::size_t run = std::size_t(band.width()) * std::size_t(b);
        const std::size_t offset = std::size_t(band.left()) * std::size_t(b);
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
    FIBITMAP* turned = FreeImage_AllocateT(FreeImage_GetImageType(bitmap), h, w, int(FreeImage_GetBPP(bitmap) & ~7u));
    if (!turned)
        return;
    // Keep what saving writes: the embedded profile and the (swapped) resolution.
    copy_embedded_profile_to(turned);
    FreeImage_SetDotsPerMeterX(turned, FreeImage_GetDotsPerMeterY(bitmap));
    FreeImage_SetDotsPerMeterY(turned, FreeImage_GetDotsPerMeterX(bitmap));
    const quarter_turn turn{data_row(0), std::ptrdiff_t(bytes_per_line()), FreeImage_GetScanLine(turned, 0),
                            std::ptrdiff_t(FreeImage_GetPitch(turned)), w, h};
    image_threaded_process<0>(QRect(0, 0, w, h), [turn, b](const QRect& band) {
        switch (b) {
        case 4: turn.band<Clockwise, 4>(band); break;
        case 3: turn.band<Clockwise, 3>(band); break;
        case 1: turn.band<Clockwise, 1>(band); break;
        default: turn.band<Clockwise, 0>(band, b); break;
        }
    }, false);
    FreeImage_Unload(bitmap);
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

} // namespace vel
