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

} // namespace vel
