#include "main_window.h"

#include "assistant/VisualizerWidget.h"

#include <QLoggingCategory>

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

void MainWindow::update_visualizer_action_button_prices()
{
    if ((!visualizer_prices || visualizer_prices->isEmpty()) && visualizer_service.current_full_token_info.valid)
        visualizer_prices = QSharedPointer<QMap<QString, vel::api_proxy::usage_price>>::create(
            visualizer_service.current_full_token_info.prices);
    int price = 0;
    if (visualizer_prices) {
        const auto it = visualizer_prices->constFind(QStringLiteral("prompt_visualizer"));
        if (it != visualizer_prices->constEnd() && it->base_cost >= 1)
            price = it->base_cost;
    }
    visualizer_price_create = price;
    visualizer_price_edit = price;
    if (visualizer_widget)
        visualizer_widget->updateActionButtonPrices(price, price);
}
