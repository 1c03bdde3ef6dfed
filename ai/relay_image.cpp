/*
 * Decodes image data into 32-bit ARGB and encodes images as JPEG. Reading goes through
 * read_guarded(), which judges format and dimensions before any pixels are decoded.
 */
#include "relay_image.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace vel::api_proxy {

namespace {

bool accepted_format(const QByteArray& format)
{
    return format == "png" || format == "jpeg" || format == "jpg" || format == "webp" || format == "tiff";
}

std::optional<relay_image> read_guarded(QImageReader& reader)
{
    if (!accepted_format(reader.format()))
        return std::nullopt;
    // The reader reports this size without decoding the pixels, and an unknown size counts as
    // empty and is refused. The product is computed in 64 bits because 50000 x 50000 is
    // 2,500,000,000, more than a 32-bit int holds.
    const QSize size = reader.size();
    if (size.isEmpty() || qint64(size.width()) * size.height() > relay_image_pixel_cap)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

std::optional<relay_image> decode_relay_image(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return read_guarded(reader);
}

relay_image load_relay_image_file(const QString& path)
{
    QImageReader reader(path);
    return read_guarded(reader).value_or(relay_image());
}

std::optional<QByteArray> encode_relay_image_jpeg(const relay_image& image)
{
    if (image.isNull())
        return std::nullopt;
    // JPEG has no alpha channel, so the image is painted over white and transparent areas come out
    // white.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner scope ends the painter before the writer reads flat.
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    if (!writer.write(flat) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace vel::api_proxy
