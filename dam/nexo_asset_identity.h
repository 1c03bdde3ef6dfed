#pragma once

// Conversions between the connector's asset record and what a tile keeps of it.

#include "connector/nexo_asset.h"
#include "thumbnail_origin.h"

#include <QString>

namespace nexo_asset {

// The tile's record of `a` as listed by `connection_id`; renditions that are disabled or lack
// a URL or an id are dropped, the rest keep their order.
thumbnail_origin origin_from(const QString& connection_id, const vel::nexo::asset& a);

// An asset record with only the origin's identity fields set, for calls into the client.
vel::nexo::asset asset_from(const thumbnail_origin& origin);

// The name the main view shows for an asset: the file-name part of its name, else its id.
QString display_name(const QString& name, const QString& asset_id);

// The bare file name a fetched asset is stored under in the project folder: one safe path
// component of at most 255 UTF-8 bytes that keeps the extension; falls to the id, then
// "nexo_download".
QString workspace_file_name(const vel::nexo::asset& a);

} // namespace nexo_asset
