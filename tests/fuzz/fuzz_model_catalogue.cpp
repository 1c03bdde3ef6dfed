// The relay's "/model-info" answer: the field check, the catalogue, and the
// size rules fed with the limits it declares.
#include "fuzz_support.h"

#include "ai/model_catalogue.h"

#include <QJsonDocument>

#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bl::fuzz::init();
    using namespace vel::api_proxy;
    const auto checked = vel::json_utils::check_raw_object_reply(bl::fuzz::bytes_of(data, size),
                                                                model_catalogue_reply::fields());
    if (!checked.ok)
        return 0;
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
    const model_catalogue catalogue = model_catalogue_reply::parse(checked.object, now);
    constexpr int most = std::numeric_limits<int>::max();
    const QSize sizes[] = {{0, 0}, {1, 0}, {0, 1}, {512, 512}, {4000, 3000}, {1, 100000}, {most, 1}, {1, most}};
    for (const ai_model_info& model : catalogue) {
        for (const QSize size : sizes) {
            // A NaN or infinite factor shows as a negative side once cast.
            for (const QSize fitted : {model.constrain_to_edge_length(size), model.constrain_to_pixel_count(size),
                                       model.upscale_to_model(size)})
                BL_FUZZ_CHECK(fitted.width() >= 0 && fitted.height() >= 0,
                              QStringLiteral("%1 x %2").arg(fitted.width()).arg(fitted.height()));
            model.check_fit(size.width(), size.height());
            model.find_closest_edit_aspect_ratio(size);
        }
    }
    return 0;
}
