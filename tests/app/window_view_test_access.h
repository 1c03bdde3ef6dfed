#pragma once

#include "app/window_view.h"

// What a test sets up in the view that no bounded mouse input gives exactly: a drawing layer of one
// colour, a selection of exact fractions (a drawn one rounds by a pixel), the shown picture's pixels
// changed in place, and the view-change step with the redraw flag it reads.
struct window_view_test_access
{
    static vel::image_unified<vel::image_crossbreed>& drawing_layer(window_view& view) { return view.drawing_layer; }
    static vel::image_unified<vel::image_freeimage>& image(window_view& view) { return view.main_image; }
    static vel::grabbable_rect& selection(window_view& view) { return view.main_selection; }
    static bool& redraw_forced(window_view& view) { return view.view_redraw_forced; }
    static void view_changed(window_view& view) { view.on_view_change(); }
    static void pan(window_view& view, int dx, int dy) { view.pan_view(dx, dy); }
};
