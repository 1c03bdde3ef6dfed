#pragma once

#include <QRect>
#include <QSize>
#include <QString>

// The visualizer's size rules, without widgets.
namespace visualizer_geometry {

// The common 3:2 box of the preview and the grid: available width, content
// height, the preview's chrome height and the usable screen height (0: none).
QSize previewBox(int availableWidth, int contentHeight, int chromeHeight, int screenHeight);
// The centred part of a thumbnail scaled to cover a cell.
QRect cellCrop(QSize scaled, QSize cell);
// The category pane for the widest name and the scroll bar extent.
int categoryPaneWidth(int widestName, int scrollBarExtent);
// Rows are 72 x 48 icons with 3 px around them.
int categoryRowHeight(int fontHeight);
int categoryIconTop(int rowHeight);
int actionButtonWidth(int textAdvance);
// The colour of a row under the mouse: each channel moved 18/255 towards white.
int brightenChannel(int value);

} // namespace visualizer_geometry
