#pragma once

#include <cstddef>

namespace vel {

// N samples of type T, e.g. pixel<1, unsigned char> for an 8-bit grey value.
template<int N, class T>
struct pixel
{
    T c[N] = {};

    constexpr T& operator[](std::size_t i) { return c[i]; }
    constexpr const T& operator[](std::size_t i) const { return c[i]; }
    constexpr bool operator==(const pixel&) const = default;
};

} // namespace vel
