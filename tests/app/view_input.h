#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <Qt>

class MainWindow;
class QWidget;

namespace bl::test {

// Mouse input on the main view as the user gives it. The view follows the global cursor, so
// every step puts the cursor where the event happens.
QWidget* viewport_of(MainWindow& window);
// The view's point over the image's scene point.
QPoint view_point(MainWindow& window, QPointF scene);
void press_view(MainWindow& window, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void release_view(MainWindow& window, QPoint at, Qt::MouseButton button = Qt::LeftButton);
void move_over_view(MainWindow& window, QPoint at, Qt::MouseButtons held);
// Clicks "Close Quick Start" when that page covers the view.
void close_quick_start(MainWindow& window);
// Zoom and centre so that the image's scene point lies in the middle of the view.
void show_at(MainWindow& window, float zoom, QPointF centre);
// A left click on the image's scene point.
void click_image(MainWindow& window, QPointF scene);
// A left-button drag over the image from one scene point to the other, as a user draws with it.
void drag_over_image(MainWindow& window, QPointF from, QPointF to);
// Turns on the selection tool and draws the selection of those image pixels by dragging the
// corners of the whole-image selection; the view is left at 1:1.
void draw_selection(MainWindow& window, QRect pixels);

} // namespace bl::test
