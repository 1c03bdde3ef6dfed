#pragma once

#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

// Where the "AI" label lies on an image and how large its chooser entry draws it.
namespace ai_watermark_geometry {

// The label's rectangle in image pixels for an image of image_size, the label
// file's path, the label image's size and the corner (0 top right, 1 bottom
// right, 2 bottom left, 3 top left).
QRectF ai_watermark_rect(QSizeF image_size, const QString& watermark_path, QSize label_size, int corner);

// The size a label image is scaled to for the chooser: 320 px wide when wider
// than 320 : 60, else 60 px high.
QSize chooser_image_size(QSize label_size);

} // namespace ai_watermark_geometry
