#pragma once

#include <QJsonObject>

namespace vel::nexo {

class handle;

// Reads one listing page into the handle. A first page (append false) replaces
// folders, filters and assets; later pages only add assets. "more" sets or removes the cursor.
void parse_listing_into(handle* h, const QJsonObject& reply, bool append);

} // namespace vel::nexo
