#include "display_icc_lut.h"

#include "vel/core/timer.h"

display_icc_lut::display_icc_lut() : table_(width, height, false)
{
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
    vel::timer t("update_icc_lut", true, std::uint64_t(entry_count) * 4, vel::timer::hierarchy_mode_default(),
                 true);
    fill_identity();
    table_.apply_icc_profile(forward_transform);
}
