#pragma once

#include <QList>
#include <QString>

// What a tile keeps of a DAM asset: enough to find it again, show it, fetch it or one of its
// renditions, and tell whether it changed. Local tiles carry a default one.
struct thumbnail_origin {
    struct rendition_entry {
        QString id;
        QString name;
        QString extension;
        QString url;
        bool operator==(const rendition_entry&) const = default;
    };

    QString connection_id;
    QString asset_id;
    QString name;
    QString mime_type;
    QString thumbnail_url;
    QString download_url;
    QList<rendition_entry> renditions;
    qint64 modified = 0;
    qint32 version = 0;

    bool operator==(const thumbnail_origin&) const = default;
};
