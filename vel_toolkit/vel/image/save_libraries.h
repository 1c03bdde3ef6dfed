#pragma once

namespace vel {

// Encoder choice of the image savers; FreeImage is the only one.
enum class save_libraries : int {
    freeimage = 1,
};

} // namespace vel
