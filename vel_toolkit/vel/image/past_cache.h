#pragma once

#include <cstddef>

namespace vel {

// A result far larger than the cache is only written by the kernel that
// makes it: it is stored past the cache, so that its lines are not read in
// first. A small one stays for whatever reads it next (a thumbnail's scaling).
inline constexpr std::size_t past_cache_bytes = std::size_t(16) << 20;

inline bool stored_past_cache(std::size_t result_bytes)
{
    return result_bytes > past_cache_bytes;
}

} // namespace vel
