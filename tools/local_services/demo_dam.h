#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The content of the demo DAM: a folder tree and its assets, as the connector lists them. Pictures
// of the demo assets are drawn from their prompt; uploaded assets keep their bytes in a file of
// their own (demo_dam_media). The whole content goes into the services' state and back.
class demo_dam
{
public:
    struct folder
    {
        QString id;
        QString name;
        QString parent_id; // empty for the root
    };
    struct asset
    {
        QString id;
        QString name;
        QString folder_id;
        QString mime;
        QString prompt;      // a drawn picture shows this text
        QString upload_file; // else the uploaded bytes, a file name in the media folder
        qint64 created = 0;  // milliseconds since the epoch
        qint64 modified = 0;
        int version = 1;
    };

    static constexpr const char* root_id = "root";

    // A fresh profile's DAM: a few folders with pictures in them.
    void seed();
    QJsonObject to_json() const;
    // False (and empty) when the object is not a DAM of ours.
    bool from_json(const QJsonObject& object);

    const folder* find_folder(const QString& id) const;
    QList<folder> subfolders(const QString& id) const;
    // "/Campaigns/Spring" for a folder below the root; "/" for the root.
    QString folder_path(const QString& id) const;
    bool is_inside(const QString& folder_id, const QString& ancestor_id) const;

    asset* find_asset(const QString& id);
    const asset* find_asset(const QString& id) const;
    // In name order, case-insensitively, as a DAM lists them.
    QList<asset> assets_in(const QString& folder_id) const;
    // Names holding the text (any case) in the folder and below it; the whole DAM without a folder.
    QList<asset> search(const QString& text, const QString& folder_id) const;
    QList<asset> all_assets() const;

    asset& add_asset(const QString& folder_id, const QString& name, const QString& mime);
    void remove_asset(const QString& id);

private:
    void add_folder(const QString& id, const QString& name, const QString& parent_id);
    void add_pictures(const QString& folder_id, const QStringList& prompts);

    QList<folder> folders;
    QHash<QString, asset> assets;
    int next_asset = 1;
};
