/*
 * Builds the bar's cloud and upload tiles and takes tiles down again; the entry kind set right
 * after construction tells the two apart.
 */
#include "nexo_asset_tiles.h"

#include "nexo_asset_identity.h"
#include "widget_thumbnail.h"

namespace nexo_asset {

widget_thumbnail* make_cloud_thumbnail(QWidget* parent, const QString& connection_id, const vel::nexo::asset& a)
{
    const QString label = a.name.isEmpty() ? a.id : a.name;
    auto* tile = new widget_thumbnail(label, parent);
    tile->set_entry_kind(widget_thumbnail::cloud);
    // The label given to the constructor is no local file, so the path must stay empty.
    tile->path.clear();
    // Keeps the asset's name as it came, even empty; only the label falls back to the id.
    tile->origin = origin_from(connection_id, a);
    tile->set_download_arrow_at_rest();
    tile->setToolTip(label);
    return tile;
}

widget_thumbnail* make_upload_thumbnail(QWidget* parent)
{
    auto* tile = new widget_thumbnail(QString(), parent);
    tile->set_entry_kind(widget_thumbnail::upload);
    tile->setFixedSize(85, 76);
    return tile;
}

void discard_thumbnail(widget_thumbnail* tile)
{
    if (!tile)
        return;
    tile->hide();
    tile->deleteLater();
}

} // namespace nexo_asset
