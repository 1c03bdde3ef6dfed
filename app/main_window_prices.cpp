#include "main_window.h"

#include <cstring>
#include <vector>

bool MainWindow::annotation_layer_marked() const
{
    if (view_->drawing().isNull())
        return false;
    const QImage layer = view_->drawing().format() == QImage::Format_ARGB32 || view_->drawing().format() == QImage::Format_RGB32
                             ? static_cast<const QImage&>(view_->drawing())
                             : view_->drawing().convertToFormat(QImage::Format_ARGB32);
    const QRgb first = reinterpret_cast<const QRgb*>(layer.constScanLine(0))[0];
    // Row by row against a row of the first pixel: the library's compare reads a picture's
    // untouched layer (every load makes one) many times faster than a loop over pixels.
    const std::vector<QRgb> uniform(std::size_t(layer.width()), first);
    const std::size_t row_bytes = uniform.size() * sizeof(QRgb);
    for (int y = 0; y < layer.height(); ++y)
        if (std::memcmp(layer.constScanLine(y), uniform.data(), row_bytes) != 0)
            return true;
    return false;
}

int MainWindow::selected_thumbnail_count() const
{
    return int(get_selected_thumbnails().size());
}
