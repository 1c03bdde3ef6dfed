/*
 * Copies asset records into tile origins and back, and derives one name for showing and one for
 * storing. The two copies are not inverses: origin_from filters the renditions, and asset_from
 * leaves them out altogether.
 */
#include "nexo_asset_identity.h"

#include "vel/core/safe_path.h"

#include <QFileInfo>

namespace {

// Empty when the name cannot stand as a file name, so the caller falls to the next candidate.
QString safe_name(const QString& raw)
{
    // Both dot names stand for directories, so they can never name a file.
    if (raw.isEmpty() || raw == QLatin1String(".") || raw == QLatin1String(".."))
        return QString();
    return vel::safe_path_component(raw, QString());
}

} // namespace

namespace nexo_asset {

thumbnail_origin origin_from(const QString& connection_id, const vel::nexo::asset& a)
{
    thumbnail_origin origin;
    origin.connection_id = connection_id;
    origin.asset_id = a.id;
    origin.name = a.name;
    origin.mime_type = a.mime_type;
    origin.thumbnail_url = a.thumbnail_url;
    origin.download_url = a.download_url;
    origin.modified = a.modified;
    origin.version = a.version;
    for (const vel::nexo::rendition& r : a.renditions) {
        // Without an id a rendition could not be found again by a retry, and without a URL it
        // could not be fetched.
        if (r.disabled || r.url.isEmpty() || r.id.isEmpty())
            continue;
        origin.renditions.append({r.id, r.name, r.extension, r.url});
    }
    return origin;
}

vel::nexo::asset asset_from(const thumbnail_origin& origin)
{
    vel::nexo::asset a;
    a.id = origin.asset_id;
    a.name = origin.name;
    a.mime_type = origin.mime_type;
    a.thumbnail_url = origin.thumbnail_url;
    a.download_url = origin.download_url;
    a.modified = origin.modified;
    a.version = origin.version;
    return a;
}

QString display_name(const QString& name, const QString& asset_id)
{
    // "shoot/photo.png" gives "photo.png"; "shoot/" has no file-name part, so the id is shown.
    const QString file_name = QFileInfo(name).fileName();
    return file_name.isEmpty() ? asset_id : file_name;
}

QString workspace_file_name(const vel::nexo::asset& a)
{
    QString name = safe_name(a.name);
    if (name.isEmpty())
        name = safe_name(a.id);
    return name.isEmpty() ? QStringLiteral("nexo_download") : name;
}

} // namespace nexo_asset
