#include "image_unified_freeimage.h"

#include "freeimage_writer.h"
#include "metadata_bridge.h"
#include "vel/core/atomic_file_writer.h"

namespace vel {

namespace {

exif_tag_map tags_to_write(const image_unified<image_freeimage>& image, bool copy_tags, bool reset_orientation)
{
    exif_tag_map tags = copy_tags ? image.exif_tags : exif_tag_map{};
    if (reset_orientation) {
        tags.remove(QStringLiteral("Orientation"));
        tags.insert(QStringLiteral("Orientation#"), QStringLiteral("1"));
    }
    tags.insert(QStringLiteral("ExifImageWidth"), QString::number(image.width()));
    tags.insert(QStringLiteral("ExifImageHeight"), QString::number(image.height()));
    return metadata_remove_nonwriteable_tags(tags, false);
}

} // namespace

bool image_unified<image_freeimage>::save(const QString& path, const QString& format, int quality,
                                          save_libraries, bool copy_tags, bool reset_orientation,
                                          bool skip_metadata) const
{
    if (width() <= 0 && height() <= 0)
        return false;
    // Pixels and tags go into a fresh file first, so a failure at any step
    // leaves the target as it was.
    atomic_file_writer file(path);
    if (!file.is_valid() || !freeimage_write(*this, file.path(), freeimage_save_format(path, format), quality))
        return false;
    // A failed metadata write keeps the pixels: the file is saved without tags.
    if (!skip_metadata)
        metadata_write_tags(file.path(), tags_to_write(*this, copy_tags, reset_orientation));
    return file.commit();
}

bool image_unified<image_freeimage>::save(const QString& path, int quality, save_libraries library, bool copy_tags,
                                          bool reset_orientation, bool skip_metadata) const
{
    return save(path, QString(), quality, library, copy_tags, reset_orientation, skip_metadata);
}

} // namespace vel
