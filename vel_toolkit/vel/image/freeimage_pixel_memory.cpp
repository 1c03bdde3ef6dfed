#include "freeimage_pixel_memory.h"

#include "image_threaded_process.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <tuple>
#include <unordered_map>
#include <utility>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace vel {

namespace {

constexpr std::align_val_t pixel_alignment{64};

// The pixels of the last result given back, kept for the next one of the
// same size: a program that scales again and again at one size (and a
// result made right after its predecessor was freed) would otherwise have
// the system map and fault in fresh pages on every call. Only mid-sized
// blocks: small ones the heap reuses by itself, large ones are not worth
// holding idle.
constexpr std::size_t spare_min_bytes = std::size_t(256) << 10;
constexpr std::size_t spare_max_bytes = std::size_t(16) << 20;

struct registry
{
    std::mutex mutex;
    std::unordered_map<FIBITMAP*, std::pair<void*, std::size_t>> pixels;
    void* spare = nullptr;
    std::size_t spare_bytes = 0;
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
    const std::size_t bytes = pitch * std::size_t(h);
    registry& r = held();
    void* bits = nullptr;
    {
        std::lock_guard lock(r.mutex);
        if (r.spare && r.spare_bytes == bytes) {
            bits = std::exchange(r.spare, nullptr);
            r.spare_bytes = 0;
        }
    }
    if (!bits)
        bits = ::operator new(bytes, pixel_alignment, std::nothrow);
    if (!bits)
        return nullptr;
    FIBITMAP* bitmap = FreeImage_ConvertFromRawBitsEx(FALSE, static_cast<BYTE*>(bits), FIT_BITMAP, w, h, int(pitch), 32,
                                                      FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK, FALSE);
    if (!bitmap) {
        ::operator delete(bits, pixel_alignment);
        return nullptr;
    }
    std::lock_guard lock(r.mutex);
    r.pixels.emplace(bitmap, std::make_pair(bits, bytes));
    return bitmap;
}

void freeimage_pixel_memory::map_pages(FIBITMAP* bitmap)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    void* bits = nullptr;
    std::size_t bytes = 0;
    {
        registry& r = held();
        std::lock_guard lock(r.mutex);
        const auto found = r.pixels.find(bitmap);
        if (found != r.pixels.end())
            std::tie(bits, bytes) = found->second;
    }
    if (!bits)
        return;
    // Whole pages only: the first and last may be shared with other memory.
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(bits) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(bits) + bytes) & ~(page - 1);
    // A few pages at a time: the system's map of the process stays locked only that long, so
    // that other threads' allocations and frees are not held up behind the whole bitmap.
    constexpr std::uintptr_t step = std::uintptr_t(2) << 20;
    for (std::uintptr_t at = begin; at < end; at += step)
        madvise(reinterpret_cast<void*>(at), std::min(step, end - at), MADV_POPULATE_WRITE);
#else
    (void)bitmap;
#endif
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
            const auto [pixels, bytes] = found->second;
            r.pixels.erase(found);
            bits = pixels;
            if (bytes >= spare_min_bytes && bytes <= spare_max_bytes) {
                std::swap(bits, r.spare); // the older spare is freed
                r.spare_bytes = bytes;
            }
        }
    }
    FreeImage_Unload(bitmap);
    if (bits)
        ::operator delete(bits, pixel_alignment);
}

namespace {

bool plain_32_bits(FIBITMAP* bitmap)
{
    return FreeImage_GetImageType(bitmap) == FIT_BITMAP && FreeImage_GetBPP(bitmap) == 32
        && FreeImage_GetRedMask(bitmap) == FI_RGBA_RED_MASK && FreeImage_GetGreenMask(bitmap) == FI_RGBA_GREEN_MASK
        && FreeImage_GetBlueMask(bitmap) == FI_RGBA_BLUE_MASK && FreeImage_HasPixels(bitmap);
}

// Everything of the source but its pixels, as FreeImage_Clone takes it over.
void copy_properties(FIBITMAP* from, FIBITMAP* to)
{
    FreeImage_CloneMetadata(to, from); // all models but the animation one, and the resolution
    FITAG* tag = nullptr;
    if (FIMETADATA* found = FreeImage_FindFirstMetadata(FIMD_ANIMATION, from, &tag)) {
        do
            FreeImage_SetMetadata(FIMD_ANIMATION, to, FreeImage_GetTagKey(tag), tag);
        while (FreeImage_FindNextMetadata(found, &tag));
        FreeImage_FindCloseMetadata(found);
    }
    FreeImage_SetDotsPerMeterX(to, FreeImage_GetDotsPerMeterX(from));
    FreeImage_SetDotsPerMeterY(to, FreeImage_GetDotsPerMeterY(from));
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(from);
    if (icc && icc->data && icc->size > 0) {
        FIICCPROFILE* made = FreeImage_CreateICCProfile(to, icc->data, long(icc->size));
        if (made)
            made->flags = icc->flags;
    }
    RGBQUAD background{};
    if (FreeImage_GetBackgroundColor(from, &background))
        FreeImage_SetBackgroundColor(to, &background);
    FreeImage_SetTransparent(to, FreeImage_IsTransparent(from));
    if (FIBITMAP* thumbnail = FreeImage_GetThumbnail(from))
        FreeImage_SetThumbnail(to, thumbnail);
}

} // namespace

void freeimage_pixel_memory::copy_pixels(FIBITMAP* from, FIBITMAP* to)
{
    const int h = int(FreeImage_GetHeight(from));
    const std::size_t line = FreeImage_GetLine(from);
    image_threaded_process<0>(QRect(0, 0, int(FreeImage_GetWidth(from)), h), [=](const QRect& band) {
        for (int y = band.top(); y <= band.bottom(); ++y)
            std::memcpy(FreeImage_GetScanLine(to, y), FreeImage_GetScanLine(from, y), line);
    }, false, int(FreeImage_GetBPP(from) / 8) * 2);
}

FIBITMAP* freeimage_pixel_memory::clone(FIBITMAP* bitmap)
{
    if (!bitmap)
        return nullptr;
    if (!plain_32_bits(bitmap))
        return FreeImage_Clone(bitmap);
    FIBITMAP* copy = allocate_uncleared(int(FreeImage_GetWidth(bitmap)), int(FreeImage_GetHeight(bitmap)));
    if (!copy)
        return nullptr;
    copy_properties(bitmap, copy);
    copy_pixels(bitmap, copy);
    return copy;
}

int freeimage_pixel_memory::held_count()
{
    registry& r = held();
    std::lock_guard lock(r.mutex);
    return int(r.pixels.size());
}

} // namespace vel
