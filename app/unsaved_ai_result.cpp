/*
 * Decides whether the received bytes can be written unchanged under a chosen file name, and
 * estimates the result's size.
 */
#include "unsaved_ai_result.h"

#include <QFileInfo>

bool unsaved_ai_result::keeps_bytes_for(const QString& path) const
{
    if (bytes.isEmpty())
        return false;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (format == QLatin1String("jpeg") || format == QLatin1String("jpg"))
        return suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    if (format == QLatin1String("tiff") || format == QLatin1String("tif"))
        return suffix == QLatin1String("tif") || suffix == QLatin1String("tiff");
    // The suffix was lowered but format was not, so format has to be lower case to match.
    return suffix == format;
}

qint64 unsaved_ai_result::size_on_disk() const
{
    // Without bytes it counts one byte per pixel, multiplied in 64 bits.
    return bytes.isEmpty() ? qint64(image.width()) * image.height() : bytes.size();
}
