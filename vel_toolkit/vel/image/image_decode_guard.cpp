#include "image_decode_guard.h"

#include "announced_image_size.h"
#include "image_freeimage.h"
#include "image_header_bytes.h"
#include "tiff_layout_check.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QSettings>

#include <cmath>
#include <limits>

namespace vel {

namespace {

constexpr double mebibyte = 1024.0 * 1024.0;

// Bytes a pixel takes in the working copy the loader converts the decoded bitmap to.
double working_bytes_per_pixel(FREE_IMAGE_TYPE type, unsigned bits_per_pixel)
{
    switch (type) {
    case FIT_BITMAP:
        return bits_per_pixel == 32 ? 0 : 4;
    case FIT_UINT16:
    case FIT_UINT32:
    case FIT_FLOAT:
    case FIT_DOUBLE:
        return 1 + 4; // the standard 8-bit bitmap, then its 32-bit copy
    case FIT_RGB16:
    case FIT_RGBF:
    case FIT_RGBAF:
        return 8;
    default:
        return 0;
    }
}

// Sizes as doubles: a header may announce 2^32 x 2^32 pixels.
double needed_bytes(double width, double height, FREE_IMAGE_TYPE type, unsigned bits_per_pixel,
                    double decoder_bytes_per_pixel = 0)
{
    const double row = std::ceil(width * bits_per_pixel / 32.0) * 4.0; // rows padded to 4 bytes
    return row * height + width * height * (working_bytes_per_pixel(type, bits_per_pixel) + decoder_bytes_per_pixel);
}

// Why the decoder of `fif` must not see these bytes before even their header is read.
QString layout_refusal(FREE_IMAGE_FORMAT fif, const image_header_bytes& bytes)
{
    // The library's PICT decoder writes past its buffers on a damaged picture
    // and reads on forever past the end of a truncated one.
    if (fif == FIF_PICT)
        return QStringLiteral("the PICT decoder is not safe for damaged files");
    if (fif != FIF_TIFF)
        return {};
    return tiff_layout_refusal(bytes, [](qint64 width, qint64 height, unsigned bits) {
        return decode_size_refusal(width, height, bits > 32 ? FIT_RGBAF : FIT_BITMAP, bits);
    });
}

// For decoders that read everything at once: the size their file's structure
// announces, else the size Qt reads; a size nobody can read is refused.
QString whole_decode_refusal(FREE_IMAGE_FORMAT fif, const image_header_bytes& bytes, const QString& path)
{
    if (const std::optional<announced_image> image = announced_image_size(fif, bytes)) {
        if (!image->damage.isEmpty())
            return image->damage;
        return decode_size_refusal(image->width, image->height, image->type, image->bits_per_pixel,
                                   image->decoder_bytes_per_pixel);
    }
    const QSize size = QImageReader(path).size();
    if (!size.isValid())
        return QStringLiteral("its size cannot be read before decoding");
    return decode_size_refusal(size.width(), size.height(), FIT_BITMAP, 32);
}

} // namespace

bool is_accepted_outside_format(FREE_IMAGE_FORMAT fif)
{
    return fif == FIF_JPEG || fif == FIF_PNG || fif == FIF_WEBP || fif == FIF_TIFF;
}

qint64 outside_image_pixel_cap()
{
    const double megapixels = QSettings()
                                  .value(QLatin1String(image_freeimage::image_decode_max_megapixels_key),
                                         image_freeimage::default_decode_max_megapixels)
                                  .toDouble();
    // A damaged setting must not turn into a cap of nothing or of everything.
    if (!(megapixels > 0) || megapixels > 1e6)
        return qint64(image_freeimage::default_decode_max_megapixels * 1e6);
    return qint64(megapixels * 1e6);
}

qint64 decode_byte_budget()
{
    return outside_image_pixel_cap() * (3 + 4);
}

qint64 decode_bytes_needed(qint64 width, qint64 height, FREE_IMAGE_TYPE type, unsigned bits_per_pixel)
{
    const double bytes = needed_bytes(double(width), double(height), type, bits_per_pixel);
    return bytes >= 9e18 ? std::numeric_limits<qint64>::max() : qint64(bytes);
}

QString decode_size_refusal(qint64 width, qint64 height, FREE_IMAGE_TYPE type, unsigned bits_per_pixel,
                            double decoder_bytes_per_pixel)
{
    const double pixels = double(width) * double(height);
    const qint64 cap = outside_image_pixel_cap();
    if (pixels > double(cap))
        return QStringLiteral("%1 x %2 pixels exceed the limit of %3 pixels").arg(width).arg(height).arg(cap);
    const double bytes = needed_bytes(double(width), double(height), type, bits_per_pixel, decoder_bytes_per_pixel);
    const qint64 budget = decode_byte_budget();
    if (bytes > double(budget))
        return QStringLiteral("%1 x %2 pixels of %3 bits would take %4 MB to decode, more than the limit of %5 MB")
            .arg(width)
            .arg(height)
            .arg(bits_per_pixel)
            .arg(qint64(std::ceil(bytes / mebibyte)))
            .arg(qint64(double(budget) / mebibyte));
    return {};
}

QString header_size_refusal(FIBITMAP* header)
{
    if (!header)
        return {};
    return decode_size_refusal(FreeImage_GetWidth(header), FreeImage_GetHeight(header),
                               FreeImage_GetImageType(header), FreeImage_GetBPP(header));
}

QString announced_size_refusal(FREE_IMAGE_FORMAT fif, FreeImageIO& io, qbytearray_stream& stream, int flags)
{
    // Decoders that cannot stop after the header would decode it whole here.
    if (!FreeImage_FIFSupportsNoPixels(fif))
        return QStringLiteral("its format has no readable header");
    if (stream.data) {
        QBuffer buffer(stream.data);
        if (!buffer.open(QIODevice::ReadOnly))
            return QStringLiteral("its bytes cannot be read");
        const QString refusal = layout_refusal(fif, image_header_bytes(buffer));
        if (!refusal.isEmpty())
            return refusal;
    }
    const auto start = stream.position;
    FIBITMAP* header = FreeImage_LoadFromHandle(fif, &io, &stream, FIF_LOAD_NOPIXELS | flags);
    stream.position = start;
    const QString refusal = header_size_refusal(header);
    if (header)
        FreeImage_Unload(header);
    return refusal;
}

QString file_size_refusal(FREE_IMAGE_FORMAT fif, const QString& path, int flags)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("it cannot be read");
    const image_header_bytes bytes(file);
    if (const QString refusal = layout_refusal(fif, bytes); !refusal.isEmpty())
        return refusal;
    if (!FreeImage_FIFSupportsNoPixels(fif))
        return whole_decode_refusal(fif, bytes, path);
    FIBITMAP* header = FreeImage_Load(fif, QFile::encodeName(path).constData(), FIF_LOAD_NOPIXELS | flags);
    const QString refusal = header_size_refusal(header);
    if (header)
        FreeImage_Unload(header);
    return refusal;
}

} // namespace vel
