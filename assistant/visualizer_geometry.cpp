/*
 * Plain arithmetic without state: each function derives its result from its arguments alone.
 */
#include "visualizer_geometry.h"

#include <QtGlobal>

#include <cmath>

namespace visualizer_geometry {

// For 900 wide, 700 high, chrome 60 and screen 1000, half of the remaining 640 is 320, below the
// limits of 420 (screen) and 600 (width), which gives 480 x 320.
QSize previewBox(int availableWidth, int contentHeight, int chromeHeight, int screenHeight)
{
    const int limit = screenHeight >= 1 ? qMax(1, int(std::lround(screenHeight * 0.42))) : 360;
    int h = qMax(1, (qMax(1, contentHeight) - chromeHeight) / 2);
    h = qMin(h, limit);
    const int byWidth = availableWidth < 3 ? 1 : 2 * availableWidth / 3;
    const int height = qMin(h, byWidth);
    const int width = qMin(availableWidth, height + height / 2);
    return QSize(qMax(1, width), qMax(1, height));
}

QRect cellCrop(QSize scaled, QSize cell)
{
    // A 150 x 80 picture in a 120 x 80 cell is cut from x = 15.
    const int left = qMax(0, (scaled.width() - cell.width()) / 2);
    const int top = qMax(0, (scaled.height() - cell.height()) / 2);
    return QRect(QPoint(left, top), cell);
}

int categoryPaneWidth(int widestName, int scrollBarExtent)
{
    return qMax(widestName + scrollBarExtent + 109, 270);
}

int categoryRowHeight(int fontHeight)
{
    return qMax(fontHeight, 48) + 6;
}

int categoryIconTop(int rowHeight)
{
    return qMax(0, (rowHeight - 54) / 2) + 3;
}

int actionButtonWidth(int textAdvance)
{
    return qBound(112, textAdvance + 24, 140);
}

int brightenChannel(int value)
{
    // Adding 127 rounds to the nearest step: 0 becomes 18, 200 becomes 204 and 255 stays.
    return value + (18 * (255 - value) + 127) / 255;
}

} // namespace visualizer_geometry
