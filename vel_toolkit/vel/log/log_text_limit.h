#pragma once

#include <cstddef>

namespace vel {

// Cuts the oldest whole lines off text once it is longer than cap, keeping about three quarters of cap so
// that trimming stays rare. Returns the number of characters dropped.
template<typename Text>
std::size_t drop_oldest_lines(Text& text, std::size_t cap)
{
    const std::size_t size = std::size_t(text.size());
    if (size <= cap)
        return 0;
    std::size_t cut = size - cap / 4 * 3;
    for (std::size_t i = cut; i < size; ++i) {
        if (text[i] == '\n') {
            cut = i + 1;
            break;
        }
    }
    text.erase(text.begin(), text.begin() + cut);
    return cut;
}

} // namespace vel
