#pragma once

#include "vel/image/image_unified_freeimage.h"
#include "vel/ui/grabbable_rect.h"

#include <QList>
#include <QString>

namespace vel {

// One picture chosen for a request; changed in place while it is prepared.
struct reference_image_entry
{
    image_unified<image_freeimage> image;
    QString filePath;
    grabbable_rect rect_crop; // its rect is the normalised crop rectangle
    int slot = 0;             // number of the slot it came from, from 1
};

// The prepared pictures of one request, or why none can be sent.
struct reference_images_result
{
    bool ok = true;
    QList<reference_image_entry> entries;
    bool expanded = false; // a picture was padded onto a noise canvas
    QString errorTitle;
    QString errorText;
};

} // namespace vel
