#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace vel::api_proxy {

// The image type that generation and edit requests take and return.
using relay_image = QImage;

inline QSize relay_image_size(const relay_image& image)
{
    return image.size();
}

// Image bytes from outside are decoded only in these formats and up to this
// many pixels; anything else gives no image.
inline constexpr qint64 relay_image_pixel_cap = qint64(20000) * 20000;
std::optional<relay_image> decode_relay_image(const QByteArray& bytes);

// An image file from disk for the size checks of an edit; a null image (0 x 0)
// when it cannot be read.
relay_image load_relay_image_file(const QString& path);

// JPEG bytes at quality 85, transparency composed over white.
std::optional<QByteArray> encode_relay_image_jpeg(const relay_image& image);

} // namespace vel::api_proxy
