/*
 * Answers the reference slots and the bar in place of the main window. Actions are noted in calls
 * or downloads, where a test can count them, and the getters return public fields.
 */
#include "recording_reference_host.h"

#include "prompt_ui/ref_image_bar.h"

#include "vel/image/image_unified_crossbreed.h"

#include <QBuffer>

// scratch is declared before settingsStore, so the temporary directory exists when the settings
// path is built and is removed only after the settings object is gone.
recording_reference_host::recording_reference_host()
    : settingsStore(scratch.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat)
{
    reference_host::install(this);
}

recording_reference_host::~recording_reference_host() = default;

void recording_reference_host::fixup_image(vel::image_unified<vel::image_crossbreed>& image)
{
    calls << QStringLiteral("fixup_image");
    for (int y = 0; y < image.height(); ++y) {
        // The cast needs 32 bits per pixel. A fully transparent pixel becomes transparent white,
        // whatever colour it carried; other pixels stay as they are.
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) == 0)
                row[x] = 0x00FFFFFFu;
    }
}

void recording_reference_host::syncRefSlotUIToCurrentTab()
{
    calls << QStringLiteral("syncRefSlotUIToCurrentTab");
    if (bar)
        bar->applySlotStatesToUI(tabPictures, -1);
}

void recording_reference_host::update_image(const QRect& area)
{
    // A null area is noted under the plain name, so a test can count updates with and without an
    // area separately.
    calls << (area.isNull() ? QStringLiteral("update_image") : QStringLiteral("update_image area"));
}

void recording_reference_host::setup_reference_image_view(int index)
{
    calls << QStringLiteral("setup_reference_image_view %1").arg(index);
}

bool recording_reference_host::download_cloud_asset_to_reference(QObject* tile, widget_reference* slot)
{
    downloads.append({tile, slot});
    return downloadStarts;
}

QImage solid_picture(int width, int height, QRgb colour)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

QString save_picture(const QImage& picture, const QString& path, const char* format)
{
    return picture.save(path, format) ? path : QString();
}

QString picture_base64(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return QString::fromLatin1(bytes.toBase64());
}
