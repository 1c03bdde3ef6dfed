#pragma once

#include "ai/aspect_ratio.h"

#include <QString>
#include <QStringList>

// Widget-free rules of the model and ratio choosers.
namespace model_choice {

// The ratio set_ai_model keeps for a model's create ratios: the current size
// when the table holds it, else the closest entry (the first of equally close
// ones), else the current size itself.
vel::api_proxy::aspect_ratio closest_create_ratio(const vel::api_proxy::aspect_ratio_table& table,
                                                  vel::api_proxy::aspect_ratio current);

// several with %1 = the tab names joined by ", " when count > 1, else one.
QString formatTabValidationMessage(int count, const QStringList& tab_names, const QString& one,
                                   const QString& several);

} // namespace model_choice
