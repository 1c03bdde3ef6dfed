#include "gimp_api.h"

namespace vel {

bool gimp_api::load_document(const QString&)
{
    return false;
}

QString gimp_api::save_active_layer(Resolution, const QString&)
{
    return {};
}

} // namespace vel
