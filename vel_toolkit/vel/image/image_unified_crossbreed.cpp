#include "image_unified_crossbreed.h"

#include "image_out_of_memory.h"

#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vel {

namespace {

struct zeroed_block
{
    void* address = nullptr;
    std::size_t size = 0;
    bool mapped = false;
};

void free_zeroed(void* info)
{
    auto* block = static_cast<zeroed_block*>(info);
#ifdef __linux__
    if (block->mapped)
        munmap(block->address, block->size);
    else
#endif
        std::free(block->address);
    delete block;
}

// Memory that reads as 0 without anyone writing it. A large block is mapped
// from the system for huge pages, so that reading the untouched layer maps
// the one zero page 2 MB at a time instead of 4 KB at a time.
zeroed_block* allocate_zeroed(std::size_t size)
{
    auto* block = new zeroed_block{nullptr, size, false};
#ifdef __linux__
    constexpr std::size_t huge = std::size_t(2) << 20;
    if (size >= 2 * huge) {
        void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (address != MAP_FAILED) {
            madvise(address, size, MADV_HUGEPAGE);
            block->address = address;
            block->mapped = true;
            return block;
        }
    }
#endif
    block->address = std::calloc(size, 1);
    if (!block->address) {
        delete block;
        return nullptr;
    }
    return block;
}

} // namespace

image_unified<image_crossbreed> image_unified<image_crossbreed>::zeroed(int w, int h)
{
    if (w <= 0 || h <= 0)
        return {};
    const qsizetype line = qsizetype(w) * 4;
    zeroed_block* block = allocate_zeroed(std::size_t(line) * std::size_t(h));
    if (!block) {
        show_image_out_of_memory(QSize(w, h));
        return {};
    }
    image_unified image;
    // Moved in, not through the copying constructor: a copy would write every page.
    static_cast<QImage&>(image) =
        QImage(static_cast<uchar*>(block->address), w, h, line, QImage::Format_ARGB32, free_zeroed, block);
    return image;
}

image_unified<image_crossbreed>::image_unified(int w, int h, bool fill_black)
    : image_crossbreed(QImage(w, h, QImage::Format_ARGB32))
{
    if (isNull()) {
        if (w > 0 && h > 0)
            show_image_out_of_memory(QSize(w, h));
        return;
    }
    if (fill_black)
        QImage::fill(0xFF000000u);
}

image_unified<image_crossbreed>::image_unified(const QImage& src)
{
    assign_image_checked(*this, src);
}

image_unified<image_crossbreed>::image_unified(const image_unified& other) : image_crossbreed(), image_file_info(other)
{
    assign_image_checked(*this, other);
}

image_unified<image_crossbreed>& image_unified<image_crossbreed>::operator=(const image_unified& other)
{
    if (this == &other)
        return *this;
    assign_image_checked(*this, other);
    copy_file_info(other);
    return *this;
}

} // namespace vel
