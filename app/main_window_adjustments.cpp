/*
 * Works out where the AI watermark lies on the main image, for the corner chosen on its button.
 */
#include "main_window.h"

#include "ai_watermark_geometry.h"
#include "widget_watermark_corner.h"

QRectF MainWindow::ai_watermark_rect() const
{
    // Corner 1 applies as long as the corner button does not exist.
    const int corner = watermark_corner_button ? watermark_corner_button->corner : 1;
    return ai_watermark_geometry::ai_watermark_rect(QSizeF(main_image.width(), main_image.height()), watermark_path,
                                                    watermark_image.size(), corner);
}
