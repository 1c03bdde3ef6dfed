#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a tool dialog opens beside the prompt box: 10 px below it, else 10 px above it, pulled back
// inside the screen's edges (the full screen, not the available area).
struct dialog_placement
{
    // `box` is the prompt box in global coordinates.
    static QPoint beside_box(const QRect& box, const QSize& dialog, const QRect& screen);
};
