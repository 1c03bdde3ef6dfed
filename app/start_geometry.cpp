/*
 * Computes the main window's first size and centred position from the screen's rectangle.
 */
#include "start_geometry.h"

#include <algorithm>
#include <cmath>

start_geometry start_geometry::for_screen(const QRect& screen)
{
    const int w = screen.right() - screen.left() + 1;
    const int h = screen.bottom() - screen.top() + 1;
    // The upper limit is applied last and beats the minimum: 900 px gives 810, then 980, then 880.
    const int width = std::min(std::max(int(std::lround(0.9 * w)), minimum_width), w - 20);
    const int height = std::min(std::max(int(std::lround(0.9 * h)), minimum_height), h - 50);
    start_geometry result;
    result.geometry = QRect(screen.left() + w / 2 - width / 2, screen.top() + h / 2 - height / 2, width, height);
    result.move_to_corner = w <= minimum_width - 1;
    return result;
}
