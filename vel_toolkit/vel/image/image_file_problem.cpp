/*
 * Finds the reason for a failed load by elimination: existence, access, size, format and announced
 * dimensions are checked in turn, and the first check that fails gives the sentence. Damage is
 * only what remains, so the order of the checks matters.
 */
#include "image_file_problem.h"

#include "freeimage_file_format.h"
#include "image_decode_guard.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <FreeImage.h>

namespace vel {

namespace {

QString tr(const char* source)
{
    // The context is part of the lookup key for translations.
    return QCoreApplication::translate("vel::image_file_problem", source);
}

} // namespace

QString image_file_problem(const QString& path)
{
    if (!QFileInfo::exists(path))
        return tr("The file no longer exists.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tr("The file cannot be read: %1.").arg(file.errorString());
    if (file.size() == 0)
        return tr("The file is empty.");
    file.close();
    const int by_content = freeimage_format_from_content(path);
    // The content decides before the name, so a wrong suffix misleads only when the bytes are not
    // recognised.
    const int format = by_content != FIF_UNKNOWN ? by_content : freeimage_format_from_file_name(path);
    if (format == FIF_UNKNOWN)
        return tr("The file holds no picture in a format the program reads.");
    const auto fif = FREE_IMAGE_FORMAT(format);
    const QString refusal = file_size_refusal(fif, path, freeimage_load_flags(fif, false));
    if (!refusal.isEmpty())
        return tr("The picture is too large to open: %1.").arg(refusal);
    return tr("The file is not a readable %1 picture: it may be damaged or incomplete.")
        .arg(QLatin1String(FreeImage_GetFormatFromFIF(fif)));
}

} // namespace vel
