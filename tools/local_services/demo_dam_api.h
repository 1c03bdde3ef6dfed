#pragma once

#include "demo_dam.h"
#include "demo_dam_media.h"
#include "fake_connector.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <functional>

// The demo DAM's endpoints on the connector, as a connector answers for a DAM that can do
// everything: folder listings and searches page by page with a file-type filter, similar-image
// search, asset records with download and preview links and their renditions, rename, delete,
// the files themselves, and the upload endpoint of the upload helper.
class demo_dam_api
{
public:
    demo_dam_api(bl::test::fake_connector& connector, demo_dam& dam, demo_dam_media& media);

    // The record of one asset as the connector lists it.
    QJsonObject asset_json(const demo_dam::asset& asset);
    // Called after every change of the DAM's content.
    std::function<void()> changed;

    static constexpr const char* provider_id = "demo";
    static constexpr int default_page_size = 50;
    // Larger uploads are refused, as a DAM would.
    static constexpr qint64 upload_limit_bytes = 512LL * 1024 * 1024;

private:
    using request = bl::test::recorded_request;
    using reply = bl::test::scripted_reply;

    reply list_folder(const request& r);
    reply search(const request& r);
    reply search_similar(const request& r);
    reply asset_record(const request& r);
    reply rename(demo_dam::asset& asset, const request& r);
    reply remove(const QString& id);
    reply download(const request& r);
    reply thumbnail(const request& r);
    reply upload(const request& r);

    // One page of the assets, with the filters (first page) and the cursor of the next page.
    QJsonObject page(const request& r, QList<demo_dam::asset> assets, bool first_page_extras);
    QJsonArray file_type_filter(const QList<demo_dam::asset>& assets, const QStringList& active) const;
    QString media_url(const char* kind, const demo_dam::asset& asset) const;
    void notify();

    bl::test::fake_connector& connector;
    demo_dam& dam;
    demo_dam_media& media;
};
