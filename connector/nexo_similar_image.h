#pragma once

#include <QImage>
#include <QString>

namespace vel::nexo {

// The image as a similar-image search sends it: "data:image/png;base64," and the
// full-size PNG in padded Base64. Empty when the image cannot be written as PNG.
QString similar_image_data(const QImage& image);

} // namespace vel::nexo
