/*
 * Turns downloaded bytes, or the cached image when the bytes are empty, into a tile preview. The
 * ticket goes back with the image even on failure, so a receiver can match each answer to its
 * request.
 */
#include "thumbnail_job.h"

#include "dam/nexo_thumbnail_cache.h"
#include "nexo_thumbnail_relay.h"

#include "vel/image/outside_image_decode.h"

thumbnail_job::thumbnail_job(quint64 t, const QString& connection, const QString& asset, const QByteArray& data)
    : ticket(t), connection_id(connection), asset_id(asset), bytes(data)
{
}

QImage thumbnail_job::fitted(const QImage& image)
{
    if (image.width() <= 150 && image.height() <= 100)
        return image;
    // A 300 x 100 image becomes 150 x 50.
    return image.scaled(150, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QImage thumbnail_job::decode(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > max_bytes)
        return {};
    return vel::decode_outside_image(bytes);
}

void thumbnail_job::run()
{
    const bool downloaded = !bytes.isEmpty();
    QImage image = downloaded ? decode(bytes) : nexo_thumbnail_cache::load(connection_id, asset_id);
    if (!image.isNull()) {
        const QSize size = image.size();
        image = fitted(image);
        // fitted returns small images unchanged, so a cached entry is rewritten only if it had to
        // shrink.
        if (downloaded || image.size() != size)
            nexo_thumbnail_cache::store(connection_id, asset_id, image);
    }
    emit nexo_thumbnail_relay::instance()->ready(ticket, image);
}
