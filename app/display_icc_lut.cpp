#include "display_icc_lut.h"

#include "vel/core/timer.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

#include <cstdint>

namespace {

// The kernel looks up one entry per pixel, anywhere in the 64 MiB: on 4 KiB
// pages nearly every lookup misses the address cache as well. Huge pages
// for the whole-page part of the table, asked for before its first write.
void prefer_huge_pages(unsigned char* data, std::size_t size)
{
#ifdef __linux__
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

} // namespace

display_icc_lut::display_icc_lut() : table_(width, height, false)
{
    prefer_huge_pages(table_.data, std::size_t(entry_count) * 4);
    fill_identity();
}

void display_icc_lut::fill_identity()
{
    auto* e = reinterpret_cast<std::uint32_t*>(table_.data);
    for (std::uint32_t i = 0; i < std::uint32_t(entry_count); ++i)
        e[i] = 0xFF000000u | i;
}

void display_icc_lut::update_icc_lut(void* forward_transform)
{
    // Every picture without a transform finds the identity there already: 64 MiB not written again.
    if (!forward_transform && identity_)
        return;
    vel::timer t("update_icc_lut", true, std::uint64_t(entry_count) * 4, vel::timer::hierarchy_mode_default(),
                 true);
    fill_identity();
    table_.apply_icc_profile(forward_transform);
    identity_ = !forward_transform;
}
