/*
 * Answers a DAM's HTTP requests on a fake connector: the constructor registers a handler for each
 * path, and the handlers look up folders and assets in demo_dam and fetch bytes from
 * demo_dam_media. Folder listing, text search and picture search each produce a sorted list and
 * hand it to page(), which filters it, cuts out one page and builds the records with asset_json().
 * Renaming, removing and uploading call notify() after the change is complete, so the changed
 * callback finds the final content.
 */
#include "demo_dam_api.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

using bl::test::fake_connector;
using bl::test::scripted_reply;

// A filter id is this prefix plus a MIME type, such as "multi$image/png". file_type_filter()
// offers these ids and filtered() compares with them, so both must form them the same way.
const QString filter_prefix = QStringLiteral("multi$");

QString last_segment(const bl::test::recorded_request& r)
{
    // The path is split before it is decoded, since a decoded "%2F" would count as a separator and
    // cut an id in two.
    return QUrl::fromPercentEncoding(r.path().section('/', -1).toUtf8());
}

QString query_value(const bl::test::recorded_request& r, const QString& key)
{
    // A missing key gives an empty string, so callers cannot tell it from an empty value. Where
    // that matters they ask hasQueryItem() instead.
    return r.query().queryItemValue(key, QUrl::FullyDecoded);
}

// "filters[]" as the client sends it, with or without its brackets percent-encoded.
QStringList active_filters(const bl::test::recorded_request& r)
{
    QStringList out;
    for (const auto& [key, value] : r.query().queryItems(QUrl::FullyDecoded))
        if (key == QLatin1String("filters[]"))
            out.append(value);
    return out;
}

QList<demo_dam::asset> filtered(const QList<demo_dam::asset>& assets, const QStringList& active)
{
    // No active filter means no restriction. Several widen the result: an asset passes if its type
    // matches one of them.
    if (active.isEmpty())
        return assets;
    QList<demo_dam::asset> out;
    for (const demo_dam::asset& a : assets)
        if (active.contains(filter_prefix + a.mime))
            out.append(a);
    return out;
}

scripted_reply not_found(const QString& code, const QString& message)
{
    return fake_connector::error_reply(404, code, message);
}

QString mime_for(const QString& sent_type, const QString& name)
{
    // Parameters are cut off, so "image/png; charset=utf-8" counts as "image/png". An empty or
    // generic type says nothing about the content, so the extension of the name decides; an
    // unknown extension leads back to the generic type.
    const QString type = sent_type.section(';', 0, 0).trimmed();
    if (!type.isEmpty() && type != QLatin1String("application/octet-stream"))
        return type;
    return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
}

// Colour distance of a picture's average to the wanted one.
int distance(const QColor& a, const QColor& b)
{
    // Ranges from 0 for equal colours to 765 (three times 255) for black against white.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace

demo_dam_api::demo_dam_api(fake_connector& c, demo_dam& d, demo_dam_media& m) : connector(c), dam(d), media(m)
{
    const auto dam_auth = fake_connector::auth::nexo_and_provider;
    // The handlers capture this, so the object must stay alive and at its address for as long as
    // the connector can call them.
    connector.on("/assets/folder/*", dam_auth, [this](const request& r) { return list_folder(r); });
    // One path serves two searches: a POST carries a picture in its body, other methods carry text
    // in the query.
    connector.on("/assets/search", dam_auth,
                 [this](const request& r) { return r.method == "POST" ? search_similar(r) : search(r); });
    connector.on("/assets/asset/*", dam_auth, [this](const request& r) { return asset_record(r); });
    connector.on("/assets/download/*", dam_auth, [this](const request& r) { return download(r); });
    connector.on("/assets/thumbnail/*", dam_auth, [this](const request& r) { return thumbnail(r); });
    connector.on("/assets/upload", dam_auth, [this](const request& r) { return upload(r); });
    connector.on("/system/providerInfo", dam_auth, [](const request&) {
        return scripted_reply::json(QJsonObject{{"id", provider_id}, {"name", "Demo DAM"}});
    });
}

void demo_dam_api::notify()
{
    // The callback is optional; without one a change goes unreported.
    if (changed)
        changed();
}

QString demo_dam_api::media_url(const char* kind, const demo_dam::asset& asset) const
{
    // The version in the address, so that a replaced file is never taken from a cache.
    return connector.base_url() + QStringLiteral("/assets/%1/").arg(QLatin1String(kind)) +
           QString::fromLatin1(QUrl::toPercentEncoding(asset.id)) + QStringLiteral("?v=") +
           QString::number(asset.version);
}

QJsonObject demo_dam_api::asset_json(const demo_dam::asset& asset)
{
    // The whole original is read for each record, because size and hash must describe exactly the
    // bytes that download() sends when no rendition is asked for.
    const QByteArray bytes = media.original(asset);
    const QSize size = media.pixel_size(asset);
    // An image type without a valid pixel size is listed as a plain file and gets no dimensions,
    // thumbnail or conversions.
    const bool picture = demo_dam_media::is_picture(asset.mime) && size.isValid();
    QJsonObject o{
        {"id", asset.id},
        {"name", asset.name},
        {"parentPath", dam.folder_path(asset.folder_id)},
        {"mimeType", asset.mime},
        {"fileSize", double(bytes.size())},
        {"created", double(asset.created)},
        {"modified", double(asset.modified)},
        {"version", asset.version},
        {"type", picture ? "image" : "file"},
        {"downloadUrl", media_url("download", asset)},
        {"downloadHashSha256",
         QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())},
        {"capabilities",
         QJsonObject{{"canRenameAsset", true}, {"canDeleteAsset", true}, {"canUpdateAsset", true}}}};
    if (picture) {
        o.insert("xSizePx", size.width());
        o.insert("ySizePx", size.height());
        o.insert("thumbnailUrl", media_url("thumbnail", asset));
        // The address already carries "?v=", so the rendition is added with "&". download() reads
        // it back as the "rendition" parameter.
        const QString download = media_url("download", asset);
        o.insert("conversions", QJsonArray{QJsonObject{{"id", "png"},
                                                       {"name", "PNG"},
                                                       {"extension", "png"},
                                                       {"url", download + "&rendition=png"}},
                                           QJsonObject{{"id", "small"},
                                                       {"name", "Small"},
                                                       {"extension", "jpg"},
                                                       {"url", download + "&rendition=small"}}});
    }
    return o;
}

QJsonArray demo_dam_api::file_type_filter(const QList<demo_dam::asset>& assets,
                                          const QStringList& active) const
{
    const QList<QPair<QString, QString>> types{
        {"image/jpeg", "JPEG"}, {"image/png", "PNG"}, {"image/tiff", "TIFF"}};
    QJsonArray options;
    for (const auto& [mime, label] : types) {
        const int count = int(std::count_if(assets.begin(), assets.end(),
                                            [&](const demo_dam::asset& a) { return a.mime == mime; }));
        // Types with no assets are left out unless their filter is active. An active one stays
        // with a count of 0, so that it can still be switched off.
        if (count > 0 || active.contains(filter_prefix + mime))
            options.append(QJsonObject{{"id", filter_prefix + mime},
                                       {"name", label},
                                       {"count", count},
                                       {"isActive", active.contains(filter_prefix + mime)}});
    }
    if (options.isEmpty())
        return {};
    return QJsonArray{QJsonObject{{"id", "file-type"}, {"name", "File type"}, {"options", options}}};
}

QJsonObject demo_dam_api::page(const request& r, QList<demo_dam::asset> assets, bool with_filters)
{
    const QStringList active = active_filters(r);
    // Counted before the filter is applied: with eight JPEGs and four PNGs, choosing PNG still
    // shows 8 and 4 as the options' counts, while totalAssetsCount drops to 4.
    const QJsonArray filters = with_filters ? file_type_filter(assets, active) : QJsonArray();
    assets = filtered(assets, active);
    const QUrlQuery q = r.query();
    // A size that is not a number reads as 0 and is raised to 1, so a page can always move
    // forward.
    const int size =
        q.hasQueryItem("size") ? std::max(1, q.queryItemValue("size").toInt()) : default_page_size;
    // "more" is the offset that the previous page handed out. A missing or unreadable one reads as
    // 0 and starts at the beginning.
    const int offset = std::max(0, q.queryItemValue("more").toInt());
    QJsonArray listed;
    for (qsizetype i = offset; i < std::min<qsizetype>(assets.size(), qsizetype(offset) + size); ++i)
        listed.append(asset_json(assets.at(i)));
    QJsonObject reply{{"assets", listed}, {"totalAssetsCount", int(assets.size())}};
    // The offset of the next page, or null on the last one. Twelve assets at a size of 5 give "5",
    // then "10", then null.
    reply.insert("more",
                 offset + size < assets.size() ? QJsonValue(QString::number(offset + size)) : QJsonValue());
    // The filters go out with the first page only. The presence of "more" decides this, not its
    // value, so "more=0" counts as a later page.
    if (!q.hasQueryItem("more"))
        reply.insert("filters", filters);
    return reply;
}

scripted_reply demo_dam_api::list_folder(const request& r)
{
    const QString id = last_segment(r);
    if (!dam.find_folder(id))
        return not_found("folder-not-found", "This folder does not exist.");
    QJsonObject reply = page(r, dam.assets_in(id), true);
    QJsonArray folders;
    // Subfolders also belong to the first page. Later pages carry an empty array, so a client that
    // appends page after page does not list them twice.
    if (!r.query().hasQueryItem("more"))
        for (const demo_dam::folder& f : dam.subfolders(id))
            folders.append(QJsonObject{{"id", f.id}, {"name", f.name}});
    reply.insert("folders", folders);
    return scripted_reply::json(reply);
}

scripted_reply demo_dam_api::search(const request& r)
{
    const QString parent = query_value(r, "parentId");
    // An empty parent searches the whole DAM. An unknown one would simply find nothing, so the 404
    // tells a wrong folder from a search without hits.
    if (!parent.isEmpty() && !dam.find_folder(parent))
        return not_found("folder-not-found", "This folder does not exist.");
    return scripted_reply::json(page(r, dam.search(query_value(r, "query"), parent), true));
}

scripted_reply demo_dam_api::search_similar(const request& r)
{
    const QString data = QJsonDocument::fromJson(r.body).object().value("dataBase64").toString();
    // Takes what follows the last comma, so a data URL ("data:image/png;base64,...") and bare
    // base64 both work; base64 itself contains no comma.
    const QImage wanted = QImage::fromData(QByteArray::fromBase64(data.section(',', -1).toLatin1()));
    if (wanted.isNull())
        return fake_connector::error_reply(400, "image-unreadable", "The image could not be read.");
    // Smooth scaling down to one pixel blends the picture into a single colour, which is then
    // compared with the average colour of each asset. Transparency is ignored.
    const QColor target(wanted.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(0, 0));
    QList<QPair<int, demo_dam::asset>> ranked;
    for (const demo_dam::asset& a : dam.all_assets()) {
        const QColor average = media.average_colour(a);
        // Assets without an average colour cannot be ranked and are left out.
        if (average.isValid())
            ranked.append({distance(average, target), a});
    }
    // A stable sort keeps the id order of all_assets() between equal distances, so that successive
    // pages fit together.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<demo_dam::asset> assets;
    for (const auto& entry : ranked)
        assets.append(entry.second);
    // No filter options are offered here, so the first page has an empty list of them. Filters
    // named in the request still apply.
    return scripted_reply::json(page(r, assets, false));
}

scripted_reply demo_dam_api::asset_record(const request& r)
{
    const QString id = last_segment(r);
    demo_dam::asset* asset = dam.find_asset(id);
    if (!asset)
        return not_found("asset-not-found", "This asset does not exist.");
    if (r.method == "PATCH")
        return rename(*asset, r);
    // Passes the id taken from the request, not the asset's own, which would vanish during the
    // removal while still in use.
    if (r.method == "DELETE")
        return remove(id);
    return scripted_reply::json(asset_json(*asset));
}

scripted_reply demo_dam_api::rename(demo_dam::asset& asset, const request& r)
{
    // A body that is not JSON or has no name also ends up as an empty name and gets the 400.
    const QString name = QJsonDocument::fromJson(r.body).object().value("name").toString().trimmed();
    if (name.isEmpty())
        return fake_connector::error_reply(400, "name-empty", "The new name is empty.");
    // The version stays the same, because it stands for the bytes and these do not change with the
    // name.
    asset.name = name;
    asset.modified = QDateTime::currentMSecsSinceEpoch();
    // Built before notify(), since the reference points into the DAM and the callback may run code
    // that changes it.
    const QJsonObject record = asset_json(asset);
    notify();
    return scripted_reply::json(record);
}

scripted_reply demo_dam_api::remove(const QString& id)
{
    // The media is released while the record still exists, because forget() needs the record to
    // know what to release.
    if (const demo_dam::asset* asset = dam.find_asset(id))
        media.forget(*asset);
    dam.remove_asset(id);
    notify();
    return scripted_reply::raw(QByteArray(), 204);
}

scripted_reply demo_dam_api::download(const request& r)
{
    const demo_dam::asset* asset = dam.find_asset(last_segment(r));
    if (!asset)
        return not_found("asset-not-found", "This asset does not exist.");
    const QString rendition = query_value(r, "rendition");
    if (rendition.isEmpty())
        return scripted_reply::raw(media.original(*asset), 200, asset->mime.toUtf8());
    const QByteArray bytes = media.rendition(*asset, rendition);
    if (bytes.isEmpty())
        return not_found("rendition-not-found", "This rendition does not exist.");
    // The type follows the rendition and not the asset: a JPEG asked for as "png" is sent as
    // image/png.
    return scripted_reply::raw(bytes, 200, rendition == QLatin1String("png") ? "image/png" : "image/jpeg");
}

scripted_reply demo_dam_api::thumbnail(const request& r)
{
    const demo_dam::asset* asset = dam.find_asset(last_segment(r));
    // An unknown asset and one without a preview give the same 404.
    const QByteArray png = asset ? media.thumbnail(*asset) : QByteArray();
    if (png.isEmpty())
        return not_found("thumbnail-not-found", "This asset has no preview.");
    return scripted_reply::raw(png, 200, "image/png");
}

scripted_reply demo_dam_api::upload(const request& r)
{
    // Provider, size and name are checked before anything is stored, so a request refused here
    // leaves DAM and media unchanged.
    if (query_value(r, "provider") != QLatin1String(provider_id))
        return not_found("upload-not-supported", "This DAM takes no uploads.");
    // A body of exactly the limit is still accepted.
    if (r.body.size() > upload_limit_bytes)
        return fake_connector::error_reply(413, "upload-too-large", "The file is too large for this DAM.");
    const QString name = query_value(r, "name").trimmed();
    if (name.isEmpty() || name.contains('/'))
        return fake_connector::error_reply(400, "upload-name-invalid",
                                           "The asset needs a name without \"/\".");
    const QString mime = mime_for(QString::fromUtf8(r.header("Content-Type")), name);
    // With an asset id the upload replaces that asset; without one it creates a new asset in the
    // folder given by parentId.
    const QString replaced_id = query_value(r, "assetId");
    demo_dam::asset* asset = nullptr;
    if (!replaced_id.isEmpty()) {
        asset = dam.find_asset(replaced_id);
        if (!asset)
            return not_found("asset-not-found", "This asset does not exist.");
        // The new version is kept before the old one goes, so that a failed write loses nothing.
        demo_dam::asset next = *asset;
        // Id, folder and creation time are carried over from the old record.
        next.name = name;
        next.mime = mime;
        next.version += 1;
        next.modified = QDateTime::currentMSecsSinceEpoch();
        if (!media.store_upload(next, r.body))
            return fake_connector::error_reply(507, "upload-not-stored", "The DAM could not store the file.");
        // forget() has to see the old record, so it runs before the assignment overwrites it.
        media.forget(*asset);
        *asset = next;
    } else {
        const QString parent = query_value(r, "parentId");
        if (!dam.find_folder(parent))
            return not_found("folder-not-found", "This folder does not exist.");
        // The asset is entered first because storing needs its id. The work goes on with a copy
        // that is written back only on success; after a failure the entry is removed again, but
        // its number stays used.
        demo_dam::asset created = dam.add_asset(parent, name, mime);
        if (!media.store_upload(created, r.body)) {
            dam.remove_asset(created.id);
            return fake_connector::error_reply(507, "upload-not-stored", "The DAM could not store the file.");
        }
        // Looked up again by id, as only the copy is at hand here.
        asset = dam.find_asset(created.id);
        *asset = created;
    }
    // A session id sent by the client is returned unchanged; without one the answer carries a
    // generated id.
    QString session = query_value(r, "sessionId");
    if (session.isEmpty())
        session = QStringLiteral("demo-upload-") + fake_connector::run_tag();
    // The id and name are copied out before notify(), because the asset pointer may no longer be
    // good once the callback has run.
    const QJsonObject answer{{"asset", QJsonObject{{"id", asset->id}, {"name", asset->name}}},
                             {"sessionId", session}};
    notify();
    return scripted_reply::json(answer);
}
