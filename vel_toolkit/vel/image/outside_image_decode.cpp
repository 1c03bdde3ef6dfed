/*
 * Decodes picture bytes in stages, each of which can end in a null image and a reason: the format
 * found in the content, the size in the header, the limits, then the pixels. Qt's reader goes
 * first, and FreeImage gets the bytes only when that read fails after the checks have passed. Two
 * helpers look at clipboard or drop data: one tells whether an image type is offered, the other
 * picks the bytes to decode.
 */
#include "outside_image_decode.h"

#include "image_decode_guard.h"
#include "image_unified_crossbreed.h"
#include "image_unified_freeimage.h"

#include <QBuffer>
#include <QImageReader>
#include <QList>
#include <QMimeData>
#include <QStringList>

#include <algorithm>

namespace vel {

namespace {

bool accepted_format(const QByteArray& format)
{
    static const QList<QByteArray> accepted = {"jpeg", "jpg", "png", "webp", "tiff", "tif"};
    return accepted.contains(format.toLower());
}

// The bits a pixel of the decoded picture takes, at least the 32 of the copy
// the program works on.
unsigned decoded_bits(QImage::Format format)
{
    // An unknown format counts as 32 bits, a 24-bit one is raised to 32, and a 64-bit one stays at
    // 64.
    const int bits = format == QImage::Format_Invalid ? 0 : QImage::toPixelFormat(format).bitsPerPixel();
    return unsigned(std::max(bits, 32));
}

} // namespace

QImage decode_outside_image(const QByteArray& bytes, QString* refusal)
{
    const auto refuse = [refusal](const QString& why) {
        if (refusal)
            *refusal = why;
        return QImage();
    };
    if (refusal)
        refusal->clear();
    // QBuffer wants a non-const array; the copy shares its storage with bytes.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (bytes.isEmpty() || !accepted_format(reader.format()))
        return refuse(QStringLiteral("not a JPEG, PNG, WebP or TIFF image"));
    // The header tells the size before any pixel is decoded.
    const QSize size = reader.size();
    if (!size.isValid())
        return refuse(QStringLiteral("its size cannot be read"));
    // Has to come before read(), which allocates the whole picture.
    const QString too_large =
        decode_size_refusal(size.width(), size.height(), FIT_BITMAP, decoded_bits(reader.imageFormat()));
    if (!too_large.isEmpty())
        return refuse(too_large);
    const QImage image = reader.read();
    if (!image.isNull())
        return image;
    // Qt's readers refuse a few files that FreeImage takes, under the same limits.
    image_unified<image_freeimage> decoded;
    decoded.loadFromData(bytes, {});
    if (decoded.width() > 0 && decoded.height() > 0)
        return decoded.to_crossbreed();
    return refuse(reader.errorString());
}

bool carries_outside_image_bytes(const QMimeData& data)
{
    // Qt lists a decoded image as application/x-qt-image, which lacks this prefix and so does not
    // count.
    for (const QString& format : data.formats())
        if (format.startsWith(QLatin1String("image/")))
            return true;
    return false;
}

QByteArray outside_image_bytes(const QMimeData& data)
{
    static const QStringList types{QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                   QStringLiteral("image/webp"), QStringLiteral("image/tiff")};
    // The order is the preference; a type offered without bytes is passed over for the next.
    for (const QString& type : types) {
        const QByteArray bytes = data.hasFormat(type) ? data.data(type) : QByteArray();
        if (!bytes.isEmpty())
            return bytes;
    }
    return {};
}

} // namespace vel
