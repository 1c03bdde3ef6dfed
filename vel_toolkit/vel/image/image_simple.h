/*
 * Owns one heap block of pixels that can be moved but not copied. Construction sets the size and
 * an aligned pointer into the block, and a move hands both over and leaves the source empty.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <new>

namespace vel {

// A plain buffer of N channels of T per pixel, rows without gaps, data
// aligned to 16 bytes.
template<int N, class T>
class image_simple
{
public:
    image_simple() = default;
    image_simple(int w, int h) { allocate(w, h); }
    image_simple(const image_simple&) = delete;
    image_simple& operator=(const image_simple&) = delete;
    image_simple(image_simple&& o) noexcept { take(o); }
    image_simple& operator=(image_simple&& o) noexcept
    {
        // Without this check a self-move would free the pixels before taking them.
        if (this != &o) {
            block.reset();
            take(o);
        }
        return *this;
    }
    virtual ~image_simple() = default;

    static constexpr int bytes_per_pixel() { return N * int(sizeof(T)); }
    int bytes_per_line() const { return width * bytes_per_pixel(); }
    unsigned char* data_row(int y) const { return data + std::size_t(y) * std::size_t(bytes_per_line()); }

    int width = 0;
    int height = 0;
    std::unique_ptr<unsigned char[]> block;
    unsigned char* data = nullptr;
    int count = 0;

protected:
    void allocate(int w, int h)
    {
        width = w;
        height = h;
        count = w > 0 && h > 0 ? w * h : 0;
        // An empty or negative size keeps its width and height, but data stays null and count 0.
        if (count <= 0)
            return;
        const std::size_t size = std::size_t(count) * std::size_t(bytes_per_pixel()) + 32;
        block.reset(new unsigned char[size]); // throws std::bad_alloc
        const auto address = reinterpret_cast<std::uintptr_t>(block.get());
        // Moves forward by 1 to 16 bytes: an address ending in 8 gains 8, one ending in 0 gains
        // 16. The 32 extra bytes cover this.
        data = reinterpret_cast<unsigned char*>((address & ~std::uintptr_t(15)) + 16);
    }

private:
    void take(image_simple& o)
    {
        width = o.width;
        height = o.height;
        block = std::move(o.block);
        // Still valid, since moving the block does not relocate its bytes.
        data = o.data;
        count = o.count;
        o.width = o.height = o.count = 0;
        o.data = nullptr;
    }
};

} // namespace vel
