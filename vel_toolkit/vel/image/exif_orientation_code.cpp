/*
 * Maps orientation text to a code by looking for known phrases anywhere in it.
 */
#include "exif_orientation_code.h"

#include <array>
#include <utility>

namespace vel {

int exif_orientation_code(const QString& orientation_text)
{
    // Searched in this order: longer phrases contain shorter ones.
    static constexpr std::array<std::pair<const char*, int>, 7> phrases{{
        {"Rotate 180", 3},
        {"Mirror vertical", 4},
        {"Mirror horizontal and rotate 270 CW", 5},
        {"Rotate 270 CW", 6},
        {"Mirror horizontal and rotate 90 CW", 7},
        {"Rotate 90 CW", 8},
        {"Mirror horizontal", 2},
    }};
    // The first hit wins, so "Mirror horizontal and rotate 90 CW" yields 7 before the bare "Mirror
    // horizontal" could yield 2.
    for (const auto& [phrase, code] : phrases) {
        if (orientation_text.contains(QLatin1String(phrase)))
            return code;
    }
    return 0;
}

} // namespace vel
