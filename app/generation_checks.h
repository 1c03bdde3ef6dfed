#pragma once

#include "ai/model_catalogue.h"

#include "prompts/PromptVariant.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

// Widget-free checks of the enabled prompt tabs before a Create or Edit request.
namespace generation_checks {

struct tab_problems
{
    int enabled_count = 0;
    QStringList without_prompt;
    QStringList without_valid_model;
    QStringList without_ratio;
    // Replace with a model whose results rarely blend in without a visible seam.
    bool recommend_other_model = false;
};

// The trimmed label, or "Tab n" with the 1-based position when the label is empty.
QString tab_name(const vel::PromptVariant& variant, int index);

// Whether Replace works well enough with the model of that display name.
bool model_suits_replace(const QString& display_name);

tab_problems find_tab_problems(const QList<vel::PromptVariant>& variants,
                               const vel::api_proxy::model_catalogue& available,
                               const QString& current_model_id, QPoint current_size, bool generate,
                               bool replace);

} // namespace generation_checks
