/*
 * Gathers, in one pass over the prompt tabs, what stands in the way of a request. Disabled tabs
 * are skipped, and each problem is recorded under the tab's display name. The model advice is a
 * single flag for the whole request, unlike the lists.
 */
#include "generation_checks.h"

#include <QCoreApplication>

namespace generation_checks {

QString tab_name(const vel::PromptVariant& variant, int index)
{
    const QString label = variant.label.trimmed();
    if (!label.isEmpty())
        return label;
    return QCoreApplication::translate("MainWindow", "Tab %1").arg(index + 1);
}

bool model_suits_replace(const QString& display_name)
{
    // The first name matches anywhere in the text, the other two only as the whole name.
    return display_name.contains(QLatin1String("Banana Pro")) || display_name == QLatin1String("FLUX.3 1K") ||
           display_name == QLatin1String("FLUX.3 2K");
}

tab_problems find_tab_problems(const QList<vel::PromptVariant>& variants,
                               const vel::api_proxy::model_catalogue& available,
                               const QString& current_model_id, QPoint current_size, bool generate,
                               bool replace)
{
    tab_problems found;
    const bool no_current_size = current_size.x() < 1 || current_size.y() < 1;
    for (int i = 0; i < variants.size(); ++i) {
        const vel::PromptVariant& variant = variants[i];
        // Skipped tabs still use up an index, so "Tab 3" remains the third tab when the second is
        // disabled.
        if (!variant.enabled)
            continue;
        ++found.enabled_count;
        const QString model_id = variant.aiModelId.isEmpty() ? current_model_id : variant.aiModelId;
        const auto model = available.constFind(model_id);
        // A blank prompt hides any model problem of the same tab, and the lookup result is read
        // only once it is known to be found.
        if (variant.text.trimmed().isEmpty())
            found.without_prompt << tab_name(variant, i);
        else if (model == available.constEnd())
            found.without_valid_model << tab_name(variant, i);
        else if (replace && !generate && !model_suits_replace(model->display_name))
            found.recommend_other_model = true;
        // Tested apart from the chain above, so one tab can be in two lists; a usable current size
        // makes up for a missing ratio.
        if (generate && (variant.aspectRatioW < 1 || variant.aspectRatioH < 1) && no_current_size)
            found.without_ratio << tab_name(variant, i);
    }
    return found;
}

} // namespace generation_checks
