/*
 * Saves a bitmap through FreeImage: a format and encoder flags are chosen from text and a quality
 * number, the pixels are converted to 24 bits where needed, then flipped and written through stdio
 * callbacks. Success is reported only when encoding, flushing and closing have all succeeded.
 */
#include "freeimage_writer.h"
#include "freeimage_file_format.h"

#include "image_freeimage.h"

#include <QFile>

#include <FreeImage.h>

#include <cstdio>

namespace vel {

int freeimage_save_format(const QString& path, const QString& format)
{
    if (!format.isEmpty()) {
        const FREE_IMAGE_FORMAT fif = format.toUpper() == QLatin1String("JPG")
            ? FreeImage_GetFIFFromFormat("JPEG")
            : FreeImage_GetFIFFromFormat(format.toUtf8().constData());
        // An unknown format text gives -1 and falls through to the file name.
        if (fif >= 0)
            return fif;
    }
    return freeimage_format_from_file_name(path);
}

int freeimage_save_flags(int format, int quality)
{
    switch (format) {
    case FIF_JPEG:
        // FreeImage reads JPEG quality from the low bits of the flags, so adding it to the
        // subsampling flag keeps both: 85 gives JPEG_SUBSAMPLING_422 + 85.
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
        // A level of 0 would mean FreeImage's default compression, hence the separate flag.
        if (quality < 10)
            return PNG_Z_NO_COMPRESSION;
        if (quality >= 100)
            return 9;
        // 10 to 99 become zlib levels 1 to 9, for example 55 gives 5.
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
    // What FreeImage_GetColorType calls CMYK for 32 bits, without its read of every pixel's alpha.
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(bitmap);
    const bool cmyk = icc && (icc->flags & FIICC_COLOR_IS_CMYK);
    return fif == FIF_JPEG && bpp == 32 && !cmyk;
}

FIBITMAP* profiled_24_bit_copy(FIBITMAP* bitmap)
{
    FIBITMAP* copy = FreeImage_ConvertTo24Bits(bitmap);
    const FIICCPROFILE* icc = FreeImage_GetICCProfile(bitmap);
    if (copy && icc && icc->data && icc->size > 0)
        FreeImage_CreateICCProfile(copy, icc->data, long(icc->size));
    return copy;
}

// FreeImage hands back the handle given to FreeImage_SaveToHandle, which is a FILE pointer in
// these four callbacks.
unsigned DLL_CALLCONV read_file(void* buffer, unsigned size, unsigned count, fi_handle file)
{
    return unsigned(std::fread(buffer, size, count, static_cast<FILE*>(file)));
}

unsigned DLL_CALLCONV write_file(void* buffer, unsigned size, unsigned count, fi_handle file)
{
    return unsigned(std::fwrite(buffer, size, count, static_cast<FILE*>(file)));
}

int DLL_CALLCONV seek_file(fi_handle file, long offset, int origin)
{
    return std::fseek(static_cast<FILE*>(file), offset, origin);
}

long DLL_CALLCONV tell_file(fi_handle file)
{
    return std::ftell(static_cast<FILE*>(file));
}

// FreeImage_Save ignores a failing close, so the last buffered bytes of a
// file can be lost on a full disk while the save reports success.
bool save_checked(FREE_IMAGE_FORMAT fif, FIBITMAP* bitmap, const QString& file, int flags)
{
    // The + lets read_file work on the handle too; an existing file is emptied at this point.
    FILE* handle = std::fopen(QFile::encodeName(file).constData(), "w+b");
    if (!handle)
        return false;
    FreeImageIO io{read_file, write_file, seek_file, tell_file};
    bool ok = FreeImage_SaveToHandle(fif, bitmap, &io, handle, flags);
    ok = ok && std::fflush(handle) == 0 && !std::ferror(handle);
    // fclose comes first in the expression so that the handle is closed even after a failed write.
    return std::fclose(handle) == 0 && ok;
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
    const bool ok = save_checked(fif, written, file, freeimage_save_flags(fif, quality));
    // The flip was done in place on the caller's bitmap, so it is undone here whether or not the
    // save worked; nothing else may read that bitmap meanwhile.
    if (written == own)
        FreeImage_FlipVertical(own);
    else
        FreeImage_Unload(written);
    return ok;
}

} // namespace vel
