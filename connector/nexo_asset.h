#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace vel::nexo {

// One downloadable form of an asset.
struct rendition {
    QString id;
    QString name;
    QString extension;
    QString url;
    bool disabled = false;
};

// One metadata value of an asset, kept as the service sent it.
struct asset_value {
    QString id;
    QJsonValue value;
};

// One DAM asset as the connector lists it.
struct asset {
    QString id;
    QString name;
    QString parent_path;
    QString mime_type;
    qint64 file_size = 0;
    int x_size_px = 0;
    int y_size_px = 0;
    qint64 created = 0;
    qint64 modified = 0;
    int version = 0;
    QString thumbnail_url;
    QString download_url;
    QString details_url;
    QString type;
    QString download_hash;
    QString download_hash_algorithm;
    QList<rendition> renditions;
    QList<asset_value> values;
    QVariantMap capabilities;
};

asset parse_asset(const QJsonObject& object);

} // namespace vel::nexo
