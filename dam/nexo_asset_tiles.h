#pragma once

// Making and discarding the tiles of DAM assets and uploads.

#include "connector/nexo_asset.h"

#include <QString>

class QWidget;
class widget_thumbnail;

namespace nexo_asset {

// A cloud tile of `a`: no path, the asset's name (else its id) as tooltip, arrow at rest.
widget_thumbnail* make_cloud_thumbnail(QWidget* parent, const QString& connection_id, const vel::nexo::asset& a);

// The ghost tile of a running upload, 85 x 76.
widget_thumbnail* make_upload_thumbnail(QWidget* parent);

// Hides the tile now and deletes it later, so signals still on their way to it are safe.
void discard_thumbnail(widget_thumbnail* tile);

} // namespace nexo_asset
