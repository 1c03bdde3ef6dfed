#pragma once

#include <QRectF>
#include <QString>

// Rectangles equal up to eps on each of x, y, width and height.
bool rect_close(const QRectF& a, const QRectF& b, double eps);

// "x y w h", for failure messages.
QString rect_text(const QRectF& r);
