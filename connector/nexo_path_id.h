#pragma once

#include <QString>

namespace vel::nexo {

// The id percent-encoded as one URL path segment ("/" included).
QString encode_path_id(const QString& id);

// False for an empty id and for one with a "." or ".." part between slashes.
bool path_id_is_safe(const QString& id);

} // namespace vel::nexo
