/*
 * Writes the bitmap to the path the atomic_file_writer gives and commits only after that
 * succeeded; every earlier failure returns false without a commit.
 */
#include "image_freeimage.h"

#include "freeimage_writer.h"
#include "vel/core/atomic_file_writer.h"

namespace vel {

bool image_freeimage::save(const QString& path, int quality, save_libraries, const QString& format) const
{
    if (!bitmap)
        return false;
    atomic_file_writer file(path);
    return file.is_valid() && freeimage_write(*this, file.path(), freeimage_save_format(path, format), quality)
        && file.commit();
}

} // namespace vel
