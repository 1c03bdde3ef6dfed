#pragma once

#include "app/window_library.h"

// What no user step reaches: the window always has its image system prompts, and a refresh of the
// choosers runs to its end before the next event.
struct window_library_test_access
{
    static void drop_image_system_prompts(window_library& library) { library.system_prompt_manager = nullptr; }
    static void set_refreshing(window_library& library, bool on) { library.library_refreshing = on; }
    // The library's categories changed behind the choosers' back.
    static vel::SnippetMultiCollection& library_prompts(window_library& library) { return library.library_collection; }
};
