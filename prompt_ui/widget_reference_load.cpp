/*
 * Fills, clears, encodes and saves the picture of one reference slot. Pictures come from a path,
 * from raw bytes decoded off the GUI thread, or from a stored prompt's base64 text; each route
 * ends in loadImageInternal(), which swaps the picture in, and then sets filePath itself.
 * pictureChanges rises with each swap, clearing or byte request, so a late decode can tell that it
 * is out of date. base64Cache holds the exact text a stored picture came from and is dropped when
 * the picture changes.
 */
#include "widget_reference.h"

#include "prompts/GeneratedImageNames.h"
#include "prompts/TempImageFiles.h"
#include "ref_image_bar.h"
#include "reference_host.h"

#include "vel/core/run_off_gui_thread.h"
#include "vel/image/outside_image_decode.h"
#include "vel/image/qbytearray_io.h"
#include "vel/image/save_libraries.h"
#include "vel/ui/message_box.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <FreeImage.h>

namespace {

// Decoded bytes of a stored prompt's picture; invalid when they are no accepted image.
vel::image_unified<vel::image_freeimage> decodeBytes(const QByteArray& bytes)
{
    vel::image_freeimage decoded;
    decoded.loadFromData(bytes, vel::exif_tag_map());
    return vel::image_unified<vel::image_freeimage>(std::move(decoded));
}

// JPEG bytes of a 24-bit or grey bitmap, written bottom row first as FreeImage expects.
QByteArray encodeJpeg(FIBITMAP* bitmap)
{
    QByteArray bytes;
    vel::qbytearray_stream stream{&bytes, 0};
    FreeImageIO io;
    vel::setQByteArrayIO(&io, true);
    // The second flip restores the row order, because getImageAsBase64() may pass the bitmap that
    // its picture still owns.
    FreeImage_FlipVertical(bitmap);
    const bool saved = FreeImage_SaveToHandle(FIF_JPEG, bitmap, &io, fi_handle(&stream), 0x1055);
    FreeImage_FlipVertical(bitmap);
    return saved ? bytes : QByteArray();
}

} // namespace

void widget_reference::loadImageInternal(const vel::image_unified<vel::image_freeimage>& picture, bool checkLimit)
{
    vel::image_unified<vel::image_crossbreed> converted = picture.to_crossbreed();
    converted.copy_file_info(picture);
    loadImageInternal(std::move(converted), checkLimit);
}

// With `checkLimit` the picture is a new one: the crop is reset, the eye obeys the model's limit
// and referenceImageLoaded goes out. Without it the picture is switched on whatever the limit.
// filePath is left alone, so callers set it afterwards.
void widget_reference::loadImageInternal(vel::image_unified<vel::image_crossbreed> picture, bool checkLimit)
{
    reference_host* host = reference_host::instance();
    if (!picture.isNull() && host)
        host->fixup_image(picture);

    auto* bar = qobject_cast<ref_image_bar*>(parentWidget());
    // Counted before the old picture is swapped out. With a limit of 3 and three active pictures,
    // replacing one of them gives -1 + 3 = 2, so the new one is switched on; filling an empty slot
    // gives 3 and it stays off.
    int active = 0;
    if (bar) {
        // The picture being replaced no longer counts.
        active = hasImage() && isEyeChecked() ? -1 : 0;
        active += bar->getActiveImageCountFromMap(host ? host->getCurrentTabPictureVariants()
                                                       : ref_image_bar::PictureSettings());
    }

    ++pictureChanges;
    base64Cache.clear();
    image = std::move(picture);
    if (checkLimit) {
        resetCrop();
        setButtonEyeChecked(!bar || active < bar->modelLimit());
        emit referenceImageLoaded(name);
    } else {
        setButtonEyeChecked(true);
    }
    adjust_widget_to_loaded_image();
    emit stateChanged();
}

void widget_reference::loadImage(const QString& path)
{
    if (path.isEmpty())
        return;
    const vel::image_unified<vel::image_freeimage> loaded(path, false, false, true);
    if (!loaded) {
        clearImage();
        return;
    }
    loadImageInternal(loaded, true);
    filePath = path;
}

// `done` gets false when the bytes are no picture, with the slot left as it was, and isn't called
// at all when the request was overtaken.
void widget_reference::loadImageFromData(const QByteArray& bytes, const QString& fileName,
                                         std::function<void(bool taken)> done)
{
    // The result handler keeps this number: if it is 5 and another load or clearing moves the
    // counter to 6, the result is dropped.
    const quint64 request = ++pictureChanges;
    vel::run_off_gui_thread(
        this,
        [bytes] {
            QImage picture = vel::decode_outside_image(bytes);
            // The slot works on 32-bit pixels; converted here, not on the GUI thread.
            if (!picture.isNull() && picture.format() != QImage::Format_ARGB32)
                picture = picture.convertToFormat(QImage::Format_ARGB32);
            return picture;
        },
        [this, request, bytes, fileName, done = std::move(done)](const QImage& picture) {
            // A newer picture, a clearing or a newer request came meanwhile.
            if (request != pictureChanges)
                return;
            if (!picture.isNull()) {
                loadImageInternal(vel::image_unified<vel::image_crossbreed>(picture), true);
                // Only the slot's own copy: a bare outside name must never stand for a file here.
                filePath = vel::writeTempImageFile(bytes, fileName);
            }
            if (done)
                done(!picture.isNull());
        });
}

void widget_reference::loadImageFromBase64(const QString& base64, const QString& fileName)
{
    if (base64.isEmpty())
        return;
    // fromBase64() skips characters outside its alphabet, so damaged text can show up as empty or
    // undecodable bytes; both end in clearImage().
    const QByteArray bytes = QByteArray::fromBase64(base64.toUtf8());
    const vel::image_unified<vel::image_freeimage> decoded = bytes.isEmpty() ? vel::image_unified<vel::image_freeimage>()
                                                                             : decodeBytes(bytes);
    if (!decoded) {
        clearImage();
        return;
    }
    loadImageInternal(decoded, false);
    // The stored name is only a name; the slot's file is its temporary copy or none.
    filePath.clear();
    // The type comes from the bytes, not the stored name: PNG data named "cat.v2.jpeg" becomes
    // "cat.v2.png".
    const QMimeType mime = QMimeDatabase().mimeTypeForData(bytes);
    const QString suffix = mime.name().startsWith(QLatin1String("image/")) ? mime.preferredSuffix() : QString();
    if (!suffix.isEmpty()) {
        QString base = QFileInfo(fileName).completeBaseName();
        if (base.isEmpty())
            base = name;
        filePath = vel::writeTempImageFile(bytes, base + QLatin1Char('.') + suffix);
    }
    // Set last, since loadImageInternal() clears it. getImageAsBase64() then returns the same text
    // instead of a new JPEG encoding.
    base64Cache = base64;
}

void widget_reference::clearImage()
{
    // Counts even for an empty slot, so that a decode still running can't fill it afterwards.
    ++pictureChanges;
    resetCrop();
    if (image.isNull())
        return;
    filePath.clear();
    image = vel::image_unified<vel::image_crossbreed>();
    base64Cache.clear();
    adjust_widget_to_loaded_image();
    setButtonEyeChecked(true);
    emit stateChanged();
}

vel::image_unified<vel::image_freeimage> widget_reference::getImageAsFreeimage() const
{
    if (image.isNull())
        return vel::image_unified<vel::image_freeimage>();
    return vel::image_unified<vel::image_freeimage>(image);
}

QString widget_reference::getImageAsBase64() const
{
    if (image.isNull())
        return QString();
    if (!base64Cache.isEmpty())
        return base64Cache;
    const vel::image_unified<vel::image_freeimage> picture = getImageAsFreeimage();
    if (!picture)
        return QString();
    FIBITMAP* bitmap = picture.bitmap;
    FIBITMAP* converted = nullptr;
    const unsigned bpp = FreeImage_GetBPP(bitmap);
    // Only 24-bit colour and 8-bit grey go to JPEG as they are; a 32-bit picture loses its alpha
    // channel here.
    if (bpp != 24 && !(bpp == 8 && FreeImage_GetColorType(bitmap) == FIC_MINISBLACK)) {
        converted = FreeImage_ConvertTo24Bits(bitmap);
        if (!converted)
            return QString();
        // The colour profile is set on the converted copy too, so that its colours are still read
        // in the same colour space.
        const FIICCPROFILE* profile = FreeImage_GetICCProfile(bitmap);
        if (profile && profile->data && profile->size > 0)
            FreeImage_CreateICCProfile(converted, profile->data, profile->size);
    }
    const QByteArray jpeg = encodeJpeg(converted ? converted : bitmap);
    // Only the converted copy is freed; `bitmap` belongs to `picture`.
    if (converted)
        FreeImage_Unload(converted);
    return jpeg.isEmpty() ? QString() : QString::fromLatin1(jpeg.toBase64());
}

void widget_reference::save_to_project_folder()
{
    reference_host* host = reference_host::instance();
    const QString folder = host ? host->project_folder() : QString();
    if (folder.isEmpty() || image.isNull())
        return;
    QString target;
    bool done = false;
    const QFileInfo source(filePath);
    // Copying the source file keeps its original bytes; only without one is the picture encoded
    // again.
    if (!filePath.isEmpty() && source.isFile()) {
        target = vel::uniqueNumberedFilePath(folder, source.fileName());
        done = QFile::copy(filePath, target);
    } else {
        QString base = QStringLiteral("ref%1").arg(slotNumber);
        QString extension = QStringLiteral("jpg");
        if (!filePath.isEmpty()) {
            // Both calls split at the first dot, so "cat.v2.png" gives "cat" and "v2.png" and is
            // put back together whole.
            base = source.baseName();
            if (!source.completeSuffix().isEmpty())
                extension = source.completeSuffix();
        }
        target = vel::uniqueNumberedFilePath(folder, base + QLatin1Char('.') + extension);
        const vel::image_unified<vel::image_freeimage> picture = getImageAsFreeimage();
        done = picture && picture.save(target, QString(), -1, vel::save_libraries::freeimage, true, true, false);
    }
    if (!done)
        vel::message_box::warning(this, tr("Copy to project folder"),
                                  tr("The reference image could not be saved as \"%1\".")
                                      .arg(QDir::toNativeSeparators(target)),
                                  QMessageBox::Ok);
}
