/*
 * Looks a stored text up in a small table of sort orders.
 */
#include "file_sorting.h"

#include <array>
#include <utility>

namespace vel {

file_sorting file_sorting_from_string(const std::string& text)
{
    static constexpr std::array<std::pair<const char*, file_sorting>, 5> texts{{
        {"name", file_sorting_name},
        {"modification", file_sorting_modification},
        {"modification_rev", file_sorting_modification_rev},
        {"creation", file_sorting_creation},
        {"creation_rev", file_sorting_creation_rev},
    }};
    // Whole strings are compared, so "modification" does not match "modification_rev" and the
    // order of the table does not matter.
    for (const auto& [name, value] : texts) {
        if (text == name)
            return value;
    }
    return file_sorting_name;
}

} // namespace vel
