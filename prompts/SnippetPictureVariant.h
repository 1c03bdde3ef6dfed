#pragma once

#include <QRectF>

namespace vel {

// A reference picture's setting for one prompt variant.
struct SnippetPictureVariant
{
    bool active = true;
    QRectF rectCrop = QRectF(0.0, 0.0, 1.0, 1.0); // normalised to the picture's size
};

} // namespace vel
