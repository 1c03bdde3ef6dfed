#include "freeimage_pixel_memory.h"

#include <FreeImage.h>

#include <cstddef>
#include <mutex>
#include <new>
#include <unordered_map>

namespace vel {

namespace {

constexpr std::align_val_t pixel_alignment{64};

struct registry
{
    std::mutex mutex;
    std::unordered_map<FIBITMAP*, void*> pixels;
};

registry& held()
{
    static registry* r = new registry; // images may outlive static destruction
    return *r;
}

} // namespace

FIBITMAP* freeimage_pixel_memory::allocate_uncleared(int w, int h)
{
    if (w <= 0 || h <= 0)
        return nullptr;
    const std::size_t pitch = std::size_t(w) * 4;
    void* bits = ::operator new(pitch * std::size_t(h), pixel_alignment, std::nothrow);
    if (!bits)
        return nullptr;
    FIBITMAP* bitmap = FreeImage_ConvertFromRawBitsEx(FALSE, static_cast<BYTE*>(bits), FIT_BITMAP, w, h, int(pitch), 32,
                                                      FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
    if (!bitmap) {
        ::operator delete(bits, pixel_alignment);
        return nullptr;
    }
    registry& r = held();
    std::lock_guard lock(r.mutex);
    r.pixels.emplace(bitmap, bits);
    return bitmap;
}

void freeimage_pixel_memory::unload(FIBITMAP* bitmap)
{
    if (!bitmap)
        return;
    void* bits = nullptr;
    {
        registry& r = held();
        std::lock_guard lock(r.mutex);
        const auto found = r.pixels.find(bitmap);
        if (found != r.pixels.end()) {
            bits = found->second;
            r.pixels.erase(found);
        }
    }
    FreeImage_Unload(bitmap);
    if (bits)
        ::operator delete(bits, pixel_alignment);
}

int freeimage_pixel_memory::held_count()
{
    registry& r = held();
    std::lock_guard lock(r.mutex);
    return int(r.pixels.size());
}

} // namespace vel
