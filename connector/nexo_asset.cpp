#include "nexo_asset.h"

#include "nexo_json_read.h"

#include <QJsonArray>

namespace vel::nexo {

namespace {

using namespace json_read;

rendition parse_rendition(const QJsonObject& o)
{
    rendition r;
    r.id = text(o, "id");
    r.name = text(o, "name");
    r.extension = text(o, "extension");
    r.disabled = flag(o, "disabled");
    r.url = text(o, "url");
    if (r.url.isEmpty())
        r.url = text(o, "downloadUrl");
    return r;
}

asset_value parse_value(const QJsonObject& o)
{
    asset_value v;
    v.id = text(o, "id");
    if (v.id.isEmpty())
        v.id = text(o, "identifier");
    v.value = o.contains(QLatin1String("value")) ? o.value(QLatin1String("value")) : QJsonValue(o);
    return v;
}

// The first hash key present wins, whatever its value.
void read_download_hash(const QJsonObject& o, asset& a)
{
    static const char* const keys[] = {"downloadHashSha256", "downloadHashSha1", "downloadHashMd5", "downloadHash"};
    for (const char* key : keys) {
        const QString name = QLatin1String(key);
        if (!o.contains(name))
            continue;
        a.download_hash = text(o, key);
        if (name.endsWith(QLatin1String("Sha256")))
            a.download_hash_algorithm = QStringLiteral("sha256");
        else if (name.endsWith(QLatin1String("Sha1")))
            a.download_hash_algorithm = QStringLiteral("sha1");
        else if (name.endsWith(QLatin1String("Md5")))
            a.download_hash_algorithm = QStringLiteral("md5");
        else
            a.download_hash_algorithm = QStringLiteral("unknown");
        return;
    }
}

} // namespace

asset parse_asset(const QJsonObject& o)
{
    asset a;
    a.id = text(o, "id");
    a.name = text(o, "name");
    a.parent_path = text(o, "parentPath");
    a.mime_type = text(o, "mimeType");
    a.file_size = integer(o, "fileSize");
    a.x_size_px = integral(o, "xSizePx");
    a.y_size_px = integral(o, "ySizePx");
    a.created = integer(o, "created");
    a.modified = integer(o, "modified");
    a.version = integral(o, "version");
    a.thumbnail_url = text(o, "thumbnailUrl");
    a.download_url = text(o, "downloadUrl");
    a.details_url = text(o, "assetDetailsExternalUrl");
    a.type = text(o, "type");
    read_download_hash(o, a);
    a.capabilities = object(o, "capabilities").toVariantMap();
    for (const QJsonValue& v : o.value(QLatin1String("conversions")).toArray())
        a.renditions.append(parse_rendition(v.toObject()));
    for (const QJsonValue& v : o.value(QLatin1String("values")).toArray())
        a.values.append(parse_value(v.toObject()));
    return a;
}

} // namespace vel::nexo
