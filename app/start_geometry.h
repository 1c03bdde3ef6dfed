#pragma once

#include <QRect>

// Where the main window opens on a screen before any stored geometry is restored: 90 % of the
// screen, at least 980 x 530, at most the screen less 20 x 50, centred.
struct start_geometry
{
    QRect geometry;
    // Screens narrower than 980 px: the window is moved to (10, 10) instead.
    bool move_to_corner = false;

    static constexpr int minimum_width = 980;
    static constexpr int minimum_height = 530;

    static start_geometry for_screen(const QRect& screen);
};
