#pragma once

namespace vel {

// How far a collection loads its folder.
enum class SnippetLoadDepth {
    Metadata = 0, // from the folder index where the entry still matches the file
    Full = 1,     // parse every file
};

} // namespace vel
