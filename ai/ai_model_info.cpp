/*
 * Fits image sizes to a model's limits and picks the nearest edit ratio. The two constrain methods
 * shrink a size and keep its proportions, and upscale_to_model() enlarges small ones and then
 * passes the result through both. Ratios are width over height in float, and conversions back to
 * int are clamped.
 */
#include "ai_model_info.h"

#include <cmath>
#include <limits>

namespace vel::api_proxy {

namespace {

// Widened before multiplying: 50000 x 50000 is 2.5 billion, more than a 32-bit int holds.
qint64 area_of(QSize size)
{
    return qint64(size.width()) * qint64(size.height());
}

// Float to int for sizes: a ratio of a zero side or a limit from a damaged
// catalogue gives NaN or infinity, whose plain cast is undefined.
int checked_int(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

// Half away from zero, as lroundf rounds.
int rounded_int(float v)
{
    return checked_int(double(std::round(v)));
}

float ratio_of(int width, int height)
{
    return float(width) / float(height);
}

QSize rounded_scale(QSize size, float factor)
{
    return QSize(rounded_int(float(size.width()) * factor), rounded_int(float(size.height()) * factor));
}

} // namespace

// The longer side becomes the limit and the other follows from the ratio, truncated. With a limit
// of 1000, 4000x2000 gives 1000x500 and 2000x4000 gives 500x1000.
QSize ai_model_info::constrain_to_edge_length(QSize size) const
{
    const int limit = edge_length_limit;
    if (size.width() <= limit && size.height() <= limit)
        return size;
    const float r = ratio_of(size.width(), size.height());
    if (size.height() > size.width())
        return QSize(checked_int(r * float(limit)), limit);
    return QSize(limit, checked_int(float(limit) / r));
}

QSize ai_model_info::constrain_to_pixel_count(QSize size) const
{
    if (area_of(size) <= qint64(pixel_count_limit))
        return size;
    const float r = ratio_of(size.width(), size.height());
    // Width is sqrt(limit * r), so width times width / r comes back to the limit. For 4000x1000
    // and a limit of 1000000, r is 4, the width 1000 * 2 = 2000 and the height 500.
    const int width = checked_int(std::sqrt(double(pixel_count_limit)) * double(std::sqrt(r)));
    const int height = checked_int(float(width) / r);
    return QSize(width, height);
}

QSize ai_model_info::upscale_to_model(QSize size) const
{
    if (model_vendor_id != QLatin1String("google"))
        return size;
    const qint64 area = area_of(size);
    const float upper = resolution_range.upper;
    const float nominal = resolution_range.nominal;
    QSize candidate;
    if (upper > 0 && std::isfinite(upper)) {
        // The negated tests also return the size unchanged when nominal is NaN.
        if (!(nominal > 0) || !(0.9f * nominal > float(area)))
            return size;
        // The root turns an area ratio into a side factor: 500x500 with a nominal of 1000000 is
        // scaled by 2 to 1000x1000.
        candidate = rounded_scale(size, std::sqrt(nominal / float(area)));
    } else {
        // With no finite positive upper bound the edge limit decides. For a limit of 1000, a
        // longer side of 900 or more is left alone, while 400x200 is scaled by 2.5 to 1000x500.
        const int longer = qMax(size.width(), size.height());
        if (longer >= rounded_int(0.9f * float(edge_length_limit)))
            return size;
        candidate = rounded_scale(size, float(edge_length_limit) / float(longer));
    }
    candidate = constrain_to_pixel_count(constrain_to_edge_length(candidate));
    // The constraints may have shrunk the candidate, so it counts only if its area really grew.
    return area_of(candidate) > area ? candidate : size;
}

std::pair<bool, QString> ai_model_info::check_fit(int width, int height) const
{
    const float area = float(qint64(width) * qint64(height));
    const float upper = resolution_range.upper;
    // An infinite or NaN upper bound means no upper bound. Both bounds are inclusive, and the
    // indicator value is returned whether or not the size fits.
    const bool below_upper = std::isinf(upper) || std::isnan(upper) || area <= upper;
    return {area >= resolution_range.lower && below_upper, resolution_range.indicator_value};
}

aspect_ratio ai_model_info::find_closest_edit_aspect_ratio(QSize size) const
{
    const aspect_ratio input{size.width(), size.height()};
    const float r = ratio_of(size.width(), size.height());
    std::optional<aspect_ratio> best;
    float best_distance = std::numeric_limits<float>::infinity();
    for (const aspect_ratio& entry : edit_ratios) {
        const float distance = std::fabs(r - ratio_of(entry.w, entry.h));
        // The strict comparison keeps the earlier entry on a tie and skips NaN distances. A square
        // input is 0.33 from 4:3 but 0.25 from 3:4, so 3:4 wins. An empty table gives back the
        // input's own sides.
        if (distance < best_distance) {
            best = entry;
            best_distance = distance;
        }
    }
    return best.value_or(input);
}

} // namespace vel::api_proxy
