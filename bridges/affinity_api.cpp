/*
 * Does no work: loading returns false, saving an empty string.
 */
#include "affinity_api.h"

namespace vel {

bool affinity_api::load_document(const QString&)
{
    return false;
}

QString affinity_api::save_active_layer(Resolution, const QString&)
{
    return {};
}

} // namespace vel
