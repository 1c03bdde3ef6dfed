#pragma once

#include "vel/image/image_unified_freeimage.h"

#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>

// What one relay request carries to its completion.
struct ai_request_data
{
    // The variant's text trimmed, as the user wrote it.
    QString prompt;
    QString label;
    // Position among the enabled variants and their number.
    int index = 0;
    int variant_count = 1;
    QString model_id;
    bool generate = false;
    bool replace = false;
    bool true_size = false;
    // Complete base name of the edited image; empty for a generation.
    QString source_name;
    // Pixels of the input image: the area asked for (Replace) and the selection.
    QRectF area;
    QRectF selection;
    // An edit's input size before it was fitted to the model.
    QSize input_size;
    // Replace blends into a copy of this: the main image as it was when the request was made.
    std::shared_ptr<const vel::image_unified<vel::image_freeimage>> replace_target;
};
