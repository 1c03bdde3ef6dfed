/*
 * Serves an asset's bytes and what is derived from them. All of it starts at original(), which
 * reads the uploaded file when upload_file is set and otherwise draws the picture from the prompt.
 * Thumbnails and renditions decode those bytes, and the average colour is taken from the
 * thumbnail. Both caches go by id and version, so changed content needs a new version or a
 * forget() first.
 */
#include "demo_dam_media.h"

#include "demo_relay.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

#include <utility>

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The quality of 85 is for JPG alone; -1 leaves the choice to the format's default.
    image.save(&buffer, format, qstrcmp(format, "JPG") == 0 ? 85 : -1);
    return bytes;
}

QImage decoded(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes);
    return image;
}

// Scaled as it is, a 1-bit or palette picture stays one: its shades of grey turn into noise.
QImage scaled_in_full_colour(const QImage& picture, int width, int height)
{
    const QImage full =
        picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return full.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

demo_dam_media::demo_dam_media(QString media_folder) : folder(std::move(media_folder))
{
    if (!folder.isEmpty())
        QDir().mkpath(folder);
}

bool demo_dam_media::is_picture(const QString& mime)
{
    // Goes by the declared type alone, so the callers still check that the bytes decode.
    return mime.startsWith(QLatin1String("image/"));
}

QString demo_dam_media::cache_key(const demo_dam::asset& asset) const
{
    // Version 2 of the asset "a1" has the key "a1@2", so it does not meet the pictures kept for
    // version 1.
    return asset.id + '@' + QString::number(asset.version);
}

QByteArray demo_dam_media::drawn(const demo_dam::asset& asset) const
{
    const QSize size = drawn_size();
    const QImage picture = demo_relay::picture_for(asset.prompt, size.width(), size.height());
    return encoded(picture.convertToFormat(QImage::Format_RGB32), asset.mime == "image/png" ? "PNG" : "JPG");
}

QByteArray demo_dam_media::original(const demo_dam::asset& asset)
{
    const QString key = cache_key(asset);
    const auto cached = cache.constFind(key);
    if (cached != cache.constEnd())
        return *cached;
    QByteArray bytes;
    if (!asset.upload_file.isEmpty()) {
        if (folder.isEmpty()) {
            bytes = in_memory.value(asset.upload_file);
        } else {
            QFile file(QDir(folder).filePath(asset.upload_file));
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
        }
    } else {
        bytes = drawn(asset);
    }
    // Uploads may be large; only drawn pictures stay in memory.
    if (asset.upload_file.isEmpty())
        cache.insert(key, bytes);
    return bytes;
}

QSize demo_dam_media::pixel_size(const demo_dam::asset& asset)
{
    if (!is_picture(asset.mime))
        return {};
    // A drawn picture has a fixed size, so nothing needs to be drawn or read for it.
    if (asset.upload_file.isEmpty())
        return drawn_size();
    QByteArray bytes = original(asset);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.size();
}

QByteArray demo_dam_media::thumbnail(const demo_dam::asset& asset)
{
    if (!is_picture(asset.mime))
        return {};
    const QString key = cache_key(asset);
    const auto cached = thumbnails.constFind(key);
    if (cached != thumbnails.constEnd())
        return *cached;
    const QImage picture = decoded(original(asset));
    // A failed decode is not kept, so the next call tries again.
    if (picture.isNull())
        return {};
    // A 1200 x 800 picture becomes 300 x 200 and a 1000 x 1000 one 200 x 200; smaller pictures are
    // scaled up.
    const QByteArray png = encoded(scaled_in_full_colour(picture, 300, 200), "PNG");
    thumbnails.insert(key, png);
    return png;
}

QByteArray demo_dam_media::rendition(const demo_dam::asset& asset, const QString& id)
{
    if (!is_picture(asset.mime) || (id != QLatin1String("png") && id != QLatin1String("small")))
        return {};
    const QImage picture = decoded(original(asset));
    if (picture.isNull())
        return {};
    if (id == QLatin1String("png"))
        return encoded(picture, "PNG");
    // A 1200 x 800 picture becomes 640 x 426; one within 640 on both sides keeps its size.
    const QImage small =
        picture.width() > 640 || picture.height() > 640 ? scaled_in_full_colour(picture, 640, 640) : picture;
    return encoded(small.convertToFormat(QImage::Format_RGB32), "JPG");
}

QColor demo_dam_media::average_colour(const demo_dam::asset& asset)
{
    const QImage preview = decoded(thumbnail(asset));
    if (preview.isNull())
        return {};
    // Smooth scaling down to one pixel blends the whole preview into its mean colour.
    return QColor(preview.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(0, 0));
}

bool demo_dam_media::store_upload(demo_dam::asset& asset, const QByteArray& bytes)
{
    const QString name = asset.id + QStringLiteral("-v") + QString::number(asset.version);
    if (folder.isEmpty()) {
        in_memory.insert(name, bytes);
    } else {
        QSaveFile file(QDir(folder).filePath(name));
        // QSaveFile replaces the target only in commit(), and the asset changes only after that,
        // so a failure leaves the old file and the record as they were.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return false;
    }
    // With upload_file set, original() reads the stored bytes and no longer draws from the prompt.
    asset.upload_file = name;
    asset.prompt.clear();
    return true;
}

void demo_dam_media::forget(const demo_dam::asset& asset)
{
    // The asset must still carry the version and upload_file to drop, as the keys and the file
    // name come from them.
    cache.remove(cache_key(asset));
    thumbnails.remove(cache_key(asset));
    if (asset.upload_file.isEmpty())
        return;
    if (folder.isEmpty())
        in_memory.remove(asset.upload_file);
    else
        QFile::remove(QDir(folder).filePath(asset.upload_file));
}
