/*
 * Fills in a model description by hand, so a test needs no relay catalogue; fields not set here
 * keep their defaults.
 */
#include "image_model_fixture.h"

namespace bl::test {

vel::api_proxy::ai_model_info image_model(const QString& display_name, int reference_limit)
{
    vel::api_proxy::ai_model_info m;
    m.display_name = display_name;
    m.model_vendor_id = QStringLiteral("other");
    m.reference_image_limit = reference_limit;
    m.create_ratios = {{1, 1}, {16, 9}, {4, 3}};
    m.can_generate = true;
    m.can_modify = true;
    return m;
}

} // namespace bl::test
