/*
 * Asks FreeImage for a file's format, by name or by content, and picks the load flags for it.
 */
#include "freeimage_file_format.h"

#include <QFile>

#include <FreeImage.h>

#include <mutex>

namespace vel {

int freeimage_format_from_file_name(const QString& path)
{
    static std::mutex lookup;
    const QByteArray name = QFile::encodeName(path);
    const std::lock_guard<std::mutex> hold(lookup);
    return FreeImage_GetFIFFromFilename(name.constData());
}

int freeimage_format_from_content(const QString& path)
{
    // Opened only to test that it can be read; the temporary QFile closes it before FreeImage
    // opens it by name.
    if (!QFile(path).open(QIODevice::ReadOnly))
        return FIF_UNKNOWN;
    const QByteArray name = QFile::encodeName(path);
    return FreeImage_GetFileType(name.constData(), 0);
}

int freeimage_load_flags(int format, bool raw_preview)
{
    if (format == FIF_JPEG)
        return JPEG_ACCURATE;
    if (format == FIF_RAW)
        return 0x100 | (raw_preview ? RAW_PREVIEW : 0);
    return 0;
}

} // namespace vel
