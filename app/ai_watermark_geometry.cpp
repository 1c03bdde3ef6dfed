/*
 * Computes label rectangles and chooser sizes from plain numbers, without loading or drawing an
 * image. The label's width and its margin both scale with the mean of the image's sides, and the
 * height follows from the label's own proportions.
 */
#include "ai_watermark_geometry.h"

namespace ai_watermark_geometry {

QRectF ai_watermark_rect(QSizeF image_size, const QString& watermark_path, QSize label_size, int corner)
{
    const double w_img = image_size.width();
    const double h_img = image_size.height();
    const double s = (w_img + h_img) * 0.5;
    const bool long_label = watermark_path.contains(QLatin1String("GENERATED")) ||
                            watermark_path.contains(QLatin1String("MODIFIED"));
    // For a 3000 x 1000 image s is 2000: a short label is 140 wide, a long one 360, and the margin
    // g is 40.
    const double w = (long_label ? 0.18 : 0.07) * s;
    // A label of zero width gets height 0 instead of a division by zero.
    const float h =
        label_size.width() > 0 ? float(label_size.height()) / float(label_size.width()) * float(w) : 0.0f;
    const double g = s * 0.02;
    switch (corner) {
    case 0:
        return QRectF(w_img - w - g, g, w, h);
    case 1:
        return QRectF(w_img - w - g, h_img - h - g, w, h);
    case 2:
        return QRectF(g, h_img - h - g, w, h);
    default:
        return QRectF(g, g, w, h);
    }
}

QSize chooser_image_size(QSize label_size)
{
    if (label_size.width() < 1 || label_size.height() < 1)
        return QSize();
    const double a = double(label_size.width()) / label_size.height();
    // The limit is 320 / 60, where both formulas meet. A 600 x 100 label gives 320 x 53, a 200 x
    // 100 label 120 x 60.
    if (a > 5.333333333333333)
        return QSize(320, int(320 / a));
    return QSize(int(a * 60), 60);
}

} // namespace ai_watermark_geometry
