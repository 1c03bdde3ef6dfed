/*
 * Prepares the area of a Replace request and blends a picture back into the target image. The
 * blend works row by row in bands, weighting each source pixel by its distance to the nearest edge
 * of the rectangle. The request area is computed separately, by growing the selection until it has
 * a ratio the model offers.
 */
#include "image_replace_area_blend.h"

#include "vel/image/image_threaded_process.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int feather = 6;

std::uint32_t mix(std::uint32_t s, std::uint32_t t, float o)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        // All four bytes, alpha included, are mixed alike: 200 over 100 at 0.5 gives 150.
        const float v = std::round(o * float((s >> shift) & 0xFF) + (1 - o) * float((t >> shift) & 0xFF));
        out |= std::uint32_t(std::clamp(v, 0.0f, 255.0f)) << shift;
    }
    return out;
}

} // namespace

void image_replace_area_blend(vel::image_unified<vel::image_freeimage>& target,
                              const vel::image_unified<vel::image_freeimage>& source, QPoint position,
                              const QRect& rect)
{
    const QPoint pos(std::max(0, position.x()), std::max(0, position.y()));
    const int tw = target.width();
    const int th = target.height();
    // An edge on the target's border has nothing beyond it to fade into, so it gets full weight
    // later.
    const bool at_left = rect.left() < 1;
    const bool at_top = rect.top() < 1;
    const bool at_right = rect.right() >= tw - 1;
    const bool at_bottom = rect.bottom() >= th - 1;
    // From here the rectangle is in source pixels: left 100 with position 90 becomes column 10.
    const QRect r = rect.translated(-pos).intersected(QRect(0, 0, source.width(), source.height()));
    if (!target || !source || target.bytes_per_pixel() != 4 || source.bytes_per_pixel() != 4)
        return;

    // The lambda captures by value, so pointers keep it working on the caller's images instead of
    // copies.
    auto* to = &target;
    const auto* from = &source;
    vel::threaded_process(
        QRect(0, 0, source.width(), source.height()),
        [=](const QRect& band) {
            for (int i = band.top(); i <= band.bottom(); ++i) {
                const int ty = i + pos.y();
                if (ty < 0 || ty >= th)
                    continue;
                const auto* s = reinterpret_cast<const std::uint32_t*>(from->data_row(i));
                auto* t = reinterpret_cast<std::uint32_t*>(to->data_row(ty));
                const int top = at_top ? feather : i - r.top();
                const int bottom = at_bottom ? feather : r.bottom() - i;
                for (int j = 0; j < from->width(); ++j) {
                    const int tx = j + pos.x();
                    // Columns only increase, so the rest of the row is outside the target too.
                    if (tx >= tw)
                        break;
                    const int left = at_left ? feather : j - r.left();
                    const int right = at_right ? feather : r.right() - j;
                    // The nearest edge decides: distance 0 keeps the target, 3 gives half, 6 or
                    // more the full source. Pixels outside the rectangle have a negative distance,
                    // which clamps to 0.
                    const float o =
                        std::clamp(float(std::min({top, bottom, left, right})) / feather, 0.0f, 1.0f);
                    t[tx] = mix(s[j], t[tx], o);
                }
            }
        },
        false, 0);
}

QRectF replace_request_area(const QRectF& selection, const vel::api_proxy::ai_model_info& model)
{
    // The grown area is not clipped, so it can reach past the image: a left of 10 becomes -15.
    QRectF area = selection.adjusted(-25, -25, 25, 25);
    const auto ratio = model.find_closest_edit_aspect_ratio(
        QSize(int(std::lround(area.width())), int(std::lround(area.height()))));
    // Without a usable ratio the grown area stands; the height test also guards the division
    // below.
    if (ratio.w < 1 || ratio.h < 1 || area.height() <= 0)
        return area;
    const float wanted = float(ratio.w) / float(ratio.h);
    const float own = float(area.width() / area.height());
    if (std::fabs(own - wanted) <= 0.001f)
        return area;
    const QPointF centre = area.center();
    QSizeF size = area.size();
    // Only the short side grows, so the selection stays covered: 300 x 200 for a 1:1 ratio becomes
    // 300 x 300, 50 more above and below.
    if (own > wanted)
        size.setHeight(size.width() / double(wanted));
    else
        size.setWidth(double(wanted) * size.height());
    area = QRectF(QPointF(0, 0), size);
    area.moveCenter(centre);
    return area;
}
