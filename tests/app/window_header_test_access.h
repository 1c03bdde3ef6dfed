#pragma once

#include "app/window_header.h"

#include <utility>

// What no user step reaches: once built, the window always has its prompt box.
struct window_header_test_access
{
    // Swaps the prompt box for `box` and returns the one it held.
    static vel::PromptBox* swap_prompt_box(window_header& header, vel::PromptBox* box)
    {
        std::swap(header.prompt_box_, box);
        return box;
    }
};
