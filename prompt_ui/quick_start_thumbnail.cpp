/*
 * Turns a picture into the data URL shown on a Quick Start card. encodeDataUrl gets the covering
 * size and centred cut from coverGeometry, maps that cut back to source pixels with shownPart, and
 * copies and scales only those pixels. The result goes through FreeImage as PNG or JPEG and is
 * returned as base64 text. Each failure leaves by way of fail, and the output is reset before the
 * work starts, so a caller never keeps an old URL.
 */
#include "quick_start_thumbnail.h"

#include "vel/image/image_unified_crossbreed.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/image/qbytearray_io.h"

#include <FreeImage.h>

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quick_start_thumbnail {

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 450;
constexpr int kJpegFlags = 85 | JPEG_SUBSAMPLING_411;

// Always returns false, so a caller can report and leave in one statement.
bool fail(QString* error, const char* text)
{
    if (error)
        *error = QString::fromLatin1(text);
    return false;
}

void copyProfile(FIBITMAP* from, FIBITMAP* to)
{
    FIICCPROFILE* profile = FreeImage_GetICCProfile(from);
    if (profile && profile->data && profile->size > 0)
        FreeImage_CreateICCProfile(to, profile->data, long(profile->size));
}

QByteArray encode(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags)
{
    QByteArray bytes;
    vel::qbytearray_stream stream{&bytes, 0};
    FreeImageIO io;
    vel::setQByteArrayIO(&io, true);
    // FreeImage stores rows bottom-up; ours are top row first.
    FreeImage_FlipVertical(bitmap);
    const bool saved = FreeImage_SaveToHandle(format, bitmap, &io, &stream, flags);
    // Puts the caller's bitmap back in its own row order, whether or not the save succeeded.
    FreeImage_FlipVertical(bitmap);
    // An empty array is the only sign of failure, and encodeDataUrl tests for it.
    return saved ? bytes : QByteArray();
}

} // namespace

CoverGeometry coverGeometry(const QSize& source)
{
    const double aspect = source.height() > 0 ? double(source.width()) / source.height() : 16.0 / 9.0;
    int w = kWidth;
    int h = kHeight;
    // The side that would fall short sets the scale. A 4000 x 1000 source has aspect 4, so it
    // covers at 1800 x 450 and the cut starts at x = 500. The max keeps rounding from going below
    // the card's size.
    if (aspect >= 16.0 / 9.0)
        w = std::max(kWidth, int(std::ceil(kHeight * aspect)));
    else
        h = std::max(kHeight, int(std::ceil(kWidth / aspect)));
    return {QSize(w, h), QPoint(std::max(0, (w - kWidth) / 2), std::max(0, (h - kHeight) / 2))};
}

QRect shownPart(const QSize& source, const QSize& covered, const QPoint& offset, const QSize& shown)
{
    // Ends rounded to the nearest source pixel; exact where the cut falls on whole pixels.
    const auto span = [](int at, int length, int sourceLength, int coveredLength) {
        const auto toSource = [&](int position) {
            return int(std::floor(double(position) * sourceLength / qMax(1, coveredLength) + 0.5));
        };
        // The clamps keep the span inside the source and at least one pixel long. For a 1 x 1000
        // source covering 800 x 800000, both ends of the cut round to row 500, so the end is
        // pushed to 501.
        const int from = std::clamp(toSource(at), 0, qMax(0, sourceLength - 1));
        const int to = std::clamp(toSource(at + length), from + 1, qMax(from + 1, sourceLength));
        return std::pair<int, int>(from, to - from);
    };
    const auto [x, width] = span(offset.x(), shown.width(), source.width(), covered.width());
    const auto [y, height] = span(offset.y(), shown.height(), source.height(), covered.height());
    return QRect(x, y, width, height);
}

bool encodeDataUrl(const QImage& source, QString* output, QString* error)
{
    if (!output)
        return fail(error, "missing output pointer");
    if (!output->isNull())
        *output = QString();
    if (source.isNull())
        return fail(error, "input image is null");

    // Cut first: the whole picture scaled to cover the card may take gigabytes.
    const CoverGeometry geometry = coverGeometry(source.size());
    // For a 4000 x 1000 source this is 1778 x 1000 pixels from x = 1111, the ends being 1111.1 and
    // 2888.9 before rounding.
    const QRect part = shownPart(source.size(), geometry.size, geometry.offset, QSize(kWidth, kHeight));
    const QImage shown = part == source.rect() ? source : source.copy(part);
    if (shown.isNull())
        return fail(error, "failed to crop image");

    const vel::image_unified<vel::image_crossbreed> crossbreed(
        shown.convertToFormat(QImage::Format_ARGB32, Qt::ColorOnly));
    const vel::image_unified<vel::image_freeimage> converted(crossbreed);
    if (!converted.bitmap)
        return fail(error, "failed to convert source image");

    const vel::image_unified<vel::image_freeimage> cropped = (converted.width() == kWidth && converted.height() == kHeight)
                                                                 ? converted
                                                                 : converted.scaled_bilinear(kWidth, kHeight);
    if (!cropped.bitmap)
        return fail(error, "failed to scale image");

    // An alpha channel is enough to choose PNG, even if each pixel turns out to be opaque.
    const bool png = source.hasAlphaChannel() || FreeImage_IsTransparent(cropped.bitmap);
    FIBITMAP* bitmap = cropped.bitmap;
    // Holds a bitmap only when a depth conversion was needed. This function must unload that one,
    // while cropped keeps its own.
    FIBITMAP* made = nullptr;
    if (png && FreeImage_GetBPP(bitmap) != 32) {
        made = FreeImage_ConvertTo32Bits(bitmap);
        if (!made)
            return fail(error, "failed to convert image to 32-bit PNG");
    } else if (!png && FreeImage_GetBPP(bitmap) != 24
               && !(FreeImage_GetBPP(bitmap) == 8 && FreeImage_GetColorType(bitmap) == FIC_MINISBLACK)) {
        made = FreeImage_ConvertTo24Bits(bitmap);
        if (!made)
            return fail(error, "failed to convert image to 24-bit JPEG");
    }
    if (made) {
        copyProfile(bitmap, made);
        bitmap = made;
    }
    const QByteArray bytes = encode(bitmap, png ? FIF_PNG : FIF_JPEG, png ? 0 : kJpegFlags);
    if (made)
        FreeImage_Unload(made);
    if (bytes.isEmpty())
        return fail(error, "failed to encode image data");

    *output = (png ? QStringLiteral("data:image/png;base64,") : QStringLiteral("data:image/jpeg;base64,"))
              + QString::fromLatin1(bytes.toBase64());
    return true;
}

} // namespace quick_start_thumbnail
