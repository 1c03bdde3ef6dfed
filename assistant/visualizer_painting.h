#pragma once

#include <QPixmap>
#include <QSize>

class QPushButton;
class QWidget;

// Pictures the visualizer paints itself.
QPixmap drawImagePlaceholder(QSize size);
void applyPlaceholderIcon(QPushButton* button);
QPixmap renderCategoryIcon(const QPixmap& source, QSize size);
// The available height of the screen showing the widget's window, else of the primary screen; 0 without screens.
int usableScreenHeight(const QWidget* widget);
// A cell's thumbnail: covering the cell, cut to its middle, brightened when hovered.
QPixmap cellPresentation(const QPixmap& thumbnail, QSize cell, bool hovered);
