#pragma once

#include "demo_dam.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QSize>
#include <QString>

// The bytes behind the demo DAM's assets: drawn pictures (made once and kept), uploaded files
// (in the media folder, or in memory without one), previews and the converted renditions.
class demo_dam_media
{
public:
    // The uploaded bytes live in that folder; an empty path keeps them in memory only.
    explicit demo_dam_media(QString folder = {});

    QByteArray original(const demo_dam::asset& asset);
    QSize pixel_size(const demo_dam::asset& asset);
    // A PNG that fits 300 x 200; empty for a file that is no picture.
    QByteArray thumbnail(const demo_dam::asset& asset);
    // The renditions a picture offers: "png" (the picture as PNG) and "small" (a JPEG of at most
    // 640 pixels a side); empty for any other id or a file that is no picture.
    QByteArray rendition(const demo_dam::asset& asset, const QString& id);
    QColor average_colour(const demo_dam::asset& asset);

    // Keeps the bytes as the asset's file; false when the media folder cannot take them.
    bool store_upload(demo_dam::asset& asset, const QByteArray& bytes);
    // Drops the asset's kept bytes (a deleted asset, or the old version of a replaced one).
    void forget(const demo_dam::asset& asset);

    static bool is_picture(const QString& mime);
    // The pixel size of a drawn demo picture.
    static QSize drawn_size() { return {1200, 800}; }

private:
    QString cache_key(const demo_dam::asset& asset) const;
    QByteArray drawn(const demo_dam::asset& asset) const;

    QString folder;
    QHash<QString, QByteArray> in_memory;  // uploads without a media folder, by file name
    QHash<QString, QByteArray> cache;      // originals by id and version
    QHash<QString, QByteArray> thumbnails; // previews by id and version
};
