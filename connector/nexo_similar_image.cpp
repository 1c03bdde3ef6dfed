/*
 * Encodes an image as PNG in memory and wraps the bytes as a data URL, without a temporary file.
 */
#include "nexo_similar_image.h"

#include <QBuffer>

namespace vel::nexo {

QString similar_image_data(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

} // namespace vel::nexo
