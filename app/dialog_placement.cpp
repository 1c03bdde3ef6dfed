/*
 * Computes the dialog's top left corner, trying below the box, then above it, and finally
 * correcting the horizontal position, where the left edge has the last word.
 */
#include "dialog_placement.h"

QPoint dialog_placement::beside_box(const QRect& box, const QSize& dialog, const QRect& screen)
{
    const int gx = box.x(), gy = box.y(), bh = box.height();
    const int dw = dialog.width(), dh = dialog.height();
    int y = gy + bh + 10;
    // Box at y 900, 60 high, dialog 300 high, screen bottom 1079: 1270 is too low, so y becomes
    // 590.
    if (gy + bh + dh + 10 > screen.bottom()) {
        y = gy - dh - 10;
        if (y < screen.top())
            y = screen.top() + 10;
    }
    int x = gx;
    if (gx + dw > screen.right())
        x = screen.right() - dw - 10;
    if (x < screen.left())
        x = screen.left() + 10;
    return {x, y};
}
