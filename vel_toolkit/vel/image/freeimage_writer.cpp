#include "freeimage_writer.h"

#include "image_freeimage.h"

#include <QFile>

#include <FreeImage.h>

namespace vel {

int freeimage_save_format(const QString& path, const QString& format)
{
    if (!format.isEmpty()) {
        const FREE_IMAGE_FORMAT fif = format.toUpper() == QLatin1String("JPG")
            ? FreeImage_GetFIFFromFormat("JPEG")
            : FreeImage_GetFIFFromFormat(format.toUtf8().constData());
        if (fif >= 0)
            return fif;
    }
    return FreeImage_GetFIFFromFilename(QFile::encodeName(path).constData());
}

int freeimage_save_flags(int format, int quality)
{
    switch (format) {
    case FIF_JPEG:
        if (quality == -1 || quality >= 100)
            return JPEG_SUBSAMPLING_422 + 100;
        if (quality < -1)
            return JPEG_SUBSAMPLING_422;
        return JPEG_SUBSAMPLING_422 + quality;
    case FIF_TIFF:
        return TIFF_LZW;
    case FIF_PNG:
        if (quality == -1)
            return PNG_Z_BEST_SPEED;
        if (quality < 10)
            return PNG_Z_NO_COMPRESSION;
        if (quality >= 100)
            return 9;
        return quality / 10;
    default:
        return 0;
    }
}

namespace {

bool needs_24_bit_copy(FIBITMAP* bitmap, FREE_IMAGE_FORMAT fif)
{
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    if (!FreeImage_FIFSupportsExportBPP(fif, int(bpp)))
        return true;
    return fif == FIF_JPEG && bpp == 32 && FreeImage_GetColorType(bitmap) != FIC_CMYK;
}

FIBITMAP* profiled_24_bit_copy(FIBITMAP* bitmap)
{
    FIBITMAP* copy = FreeImage_ConvertTo24Bits(bitmap);
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(bitmap);
    if (copy && icc && icc->data && icc->size > 0)
        FreeImage_CreateICCProfile(copy, icc->data, long(icc->size));
    return copy;
}

} // namespace

bool freeimage_write(const image_freeimage& image, const QString& file, int format, int quality)
{
    const auto fif = FREE_IMAGE_FORMAT(format);
    if (!image.bitmap || fif < 0 || !FreeImage_FIFSupportsWriting(fif))
        return false;
    FIBITMAP* own = image.bitmap;
    FIBITMAP* written = needs_24_bit_copy(own, fif) ? profiled_24_bit_copy(own) : own;
    if (!written)
        return false;
    // The image keeps its rows top-down; FreeImage writes bottom-up.
    FreeImage_FlipVertical(written);
    const bool ok = FreeImage_Save(fif, written, QFile::encodeName(file).constData(), freeimage_save_flags(fif, quality));
    if (written == own)
        FreeImage_FlipVertical(own);
    else
        FreeImage_Unload(written);
    return ok;
}

} // namespace vel
