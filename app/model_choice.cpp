/*
 * Finds the table entry whose width divided by height lies nearest to that of the current ratio,
 * and picks the singular or plural text of a validation message. Neither function keeps state.
 */
#include "model_choice.h"

#include <cmath>
#include <limits>

namespace model_choice {

vel::api_proxy::aspect_ratio closest_create_ratio(const vel::api_proxy::aspect_ratio_table& table,
                                                  vel::api_proxy::aspect_ratio current)
{
    const float wanted = float(current.w) / float(current.h); // 0:0 gives NaN: nothing is closer
    float best_difference = std::numeric_limits<float>::infinity();
    vel::api_proxy::aspect_ratio choice = current;
    for (const auto& entry : table) {
        if (entry == current)
            return entry;
        // For a current size of 10:7 (1.429), 4:3 differs by 0.095 and 3:2 by 0.071, so 3:2 is
        // chosen.
        const float difference = std::fabs(float(entry.w) / float(entry.h) - wanted);
        if (difference < best_difference) {
            best_difference = difference;
            choice = entry;
        }
    }
    return choice;
}

QString formatTabValidationMessage(int count, const QStringList& tab_names, const QString& one,
                                   const QString& several)
{
    if (count > 1)
        return QString(several).arg(tab_names.join(QStringLiteral(", ")));
    return one;
}

} // namespace model_choice
