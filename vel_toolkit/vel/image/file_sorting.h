#pragma once

#include <string>

namespace vel {

// Order of a folder's image files; the texts are what settings store.
enum file_sorting : int {
    file_sorting_name = 0,              // "name"
    file_sorting_modification = 1,      // "modification": newest first
    file_sorting_modification_rev = 2,  // "modification_rev": oldest first
    file_sorting_creation = 3,          // "creation": newest first
    file_sorting_creation_rev = 4,      // "creation_rev": oldest first
};

// Exact, case-sensitive match of the stored text; anything else is "name".
file_sorting file_sorting_from_string(const std::string& text);

} // namespace vel
