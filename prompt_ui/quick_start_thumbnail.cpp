#include "quick_start_thumbnail.h"

#include "vel/image/image_unified_crossbreed.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/image/policy_get_safe.h"
#include "vel/image/qbytearray_io.h"

#include <FreeImage.h>

#include <QByteArray>

#include <algorithm>
#include <cmath>

namespace quick_start_thumbnail {

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 450;
constexpr int kJpegFlags = 85 | JPEG_SUBSAMPLING_411;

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
    FreeImage_FlipVertical(bitmap);
    return saved ? bytes : QByteArray();
}

} // namespace

CoverGeometry coverGeometry(const QSize& source)
{
    const double aspect = source.height() > 0 ? double(source.width()) / source.height() : 16.0 / 9.0;
    int w = kWidth;
    int h = kHeight;
    if (aspect >= 16.0 / 9.0)
        w = std::max(kWidth, int(std::ceil(kHeight * aspect)));
    else
        h = std::max(kHeight, int(std::ceil(kWidth / aspect)));
    return {QSize(w, h), QPoint(std::max(0, (w - kWidth) / 2), std::max(0, (h - kHeight) / 2))};
}

bool encodeDataUrl(const QImage& source, QString* output, QString* error)
{
    if (!output)
        return fail(error, "missing output pointer");
    if (!output->isNull())
        *output = QString();
    if (source.isNull())
        return fail(error, "input image is null");

    const vel::image_unified<vel::image_crossbreed> crossbreed(
        source.convertToFormat(QImage::Format_ARGB32, Qt::ColorOnly));
    const vel::image_unified<vel::image_freeimage> converted(crossbreed);
    if (!converted.bitmap)
        return fail(error, "failed to convert source image");

    const CoverGeometry geometry = coverGeometry(source.size());
    const int w = geometry.size.width();
    const int h = geometry.size.height();
    const vel::image_unified<vel::image_freeimage> covered = (converted.width() == w && converted.height() == h)
                                                                 ? converted
                                                                 : converted.scaled_bilinear(w, h);
    if (!covered.bitmap)
        return fail(error, "failed to scale image");

    const auto cropped = covered.copy<vel::image_unified<vel::image_freeimage>, vel::policy_get_safe>(
        geometry.offset.x(), geometry.offset.y(), kWidth, kHeight, vel::pixel_argb(0xFF000000u));
    if (!cropped.bitmap)
        return fail(error, "failed to crop image");

    const bool png = source.hasAlphaChannel() || FreeImage_IsTransparent(cropped.bitmap);
    FIBITMAP* bitmap = cropped.bitmap;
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
