#pragma once

#include <cstdint>

namespace vel {

// One 32-bit pixel read as 0xAARRGGBB. Little-endian memory order is B, G, R, A,
// which is both a 32-bit FreeImage bitmap and QImage::Format_ARGB32.
struct pixel_argb
{
    std::uint32_t value = 0;

    constexpr pixel_argb() = default;
    constexpr pixel_argb(std::uint32_t v) : value(v) {}
    constexpr pixel_argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b)
        : value((std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b)
    {
    }

    constexpr std::uint8_t a() const { return std::uint8_t(value >> 24); }
    constexpr std::uint8_t r() const { return std::uint8_t(value >> 16); }
    constexpr std::uint8_t g() const { return std::uint8_t(value >> 8); }
    constexpr std::uint8_t b() const { return std::uint8_t(value); }

    constexpr operator std::uint32_t() const { return value; }
    constexpr bool operator==(const pixel_argb&) const = default;
};

static_assert(sizeof(pixel_argb) == 4);

} // namespace vel
