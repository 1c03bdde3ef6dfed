/*
 * Builds a folder from the "id" and "name" members of a JSON object.
 */
#include "nexo_folder.h"

#include "nexo_json_read.h"

namespace vel::nexo {

folder parse_folder(const QJsonObject& o)
{
    return folder{json_read::text(o, "id"), json_read::text(o, "name")};
}

} // namespace vel::nexo
