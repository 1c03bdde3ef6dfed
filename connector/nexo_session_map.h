#pragma once

#include "nexo_stored_session.h"

#include <QVariantMap>

namespace vel::nexo {

// The map form of a session: tokens and server URL when non-empty, the expiry as ISO text in UTC.
QVariantMap stored_session_to_map(const stored_session& session);

// Reads the map form back; the provider id stays empty, an unreadable expiry is invalid.
stored_session stored_session_from_map(const QVariantMap& map);

} // namespace vel::nexo
