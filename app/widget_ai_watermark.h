#pragma once

#include "vel/image/image_unified_crossbreed.h"
#include "vel/ui/button_dark_flat.h"

// One entry of the "AI" label chooser: a flat button showing the label image.
class widget_ai_watermark : public vel::button_dark_flat
{
    Q_OBJECT

public:
    widget_ai_watermark(const QString& path, QWidget* parent = nullptr);

    QString path;
    // The label scaled once to its chooser size.
    vel::image_unified<vel::image_crossbreed> image;

    // The largest rectangle of the image's aspect ratio that fits widget_size, centred.
    static QRect fitted_rect(QSize image_size, QSize widget_size);

protected:
    void paintEvent(QPaintEvent* event) override;
};
