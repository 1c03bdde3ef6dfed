/*
 * Works out the token prices on the two action buttons, their captions, the token counter's text
 * and colour, and whether an image fits the model. Prices are computed first and passed as texts
 * to the captions, so "?" can stand for an unknown price. The functions work on the values handed
 * in and keep no state between calls.
 */
#include "token_prices.h"
#include "main_window_log.h"

#include <QCoreApplication>
#include <QDebug>

namespace token_prices {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

// An id without a price yields a default-constructed usage_price, not an error.
vel::api_proxy::usage_price price_of(const price_input& in, const QString& id)
{
    return in.prices.value(id);
}

// A picture the variant has no entry for counts as active; only an explicit entry can switch it
// off.
bool picture_active(const vel::PromptVariant& v, const QString& name)
{
    const auto it = v.pictureVariants.constFind(name);
    return it == v.pictureVariants.constEnd() || it->active;
}

// Edit adds the extra images: base 10, 5 per image, 2 active slots and extra 1 give 20 for create
// and 25 for edit.
price_texts without_prompt_box(const price_input& in, int extra)
{
    const auto p = price_of(in, in.current_model_id);
    return {QString::number(in.active_enabled_slots * p.per_input_image + p.base_cost),
            QString::number((extra + in.active_enabled_slots) * p.per_input_image + p.base_cost)};
}

} // namespace

price_texts compute_prices(const price_input& in)
{
    // With no selection a loaded image counts as one; with neither, n is 0 and the edit price
    // below becomes 0.
    int n = in.selected_thumbnails;
    if (n < 1)
        n = in.image_loaded ? 1 : 0;
    // Input images an edit sends besides the slots: one, and a second when there are markings.
    const int extra = 1 + (in.markings ? 1 : 0);
    if (!in.has_prompt_box)
        return without_prompt_box(in, extra);

    int create_total = 0;
    int edit_total = 0;
    int enabled = 0;
    int priced = 0;
    for (const vel::PromptVariant& v : in.variants) {
        if (!v.enabled)
            continue;
        ++enabled;
        // A variant without its own model is priced with the current one.
        const QString id = v.aiModelId.isEmpty() ? in.current_model_id : v.aiModelId;
        // Such a variant still counts as enabled but adds nothing, so the total covers the priced
        // variants only.
        if (!in.catalogue_ids.contains(id) || !in.prices.contains(id))
            continue;
        const auto p = price_of(in, id);
        int active = 0;
        for (const QString& name : in.slots_with_image)
            active += picture_active(v, name) ? 1 : 0;
        // With base 10, 2 per image, 3 active pictures and extra 2, create adds 16 and edit 20.
        create_total += p.base_cost + active * p.per_input_image;
        edit_total += p.base_cost + (active + extra) * p.per_input_image;
        ++priced;
    }
    // Unknown is shown only when no enabled variant could be priced.
    if (enabled > 0 && priced == 0)
        return {QStringLiteral("?"), QStringLiteral("?")};
    // With no variant enabled the current model is priced once, without the slot pictures.
    if (enabled == 0) {
        const auto p = price_of(in, in.current_model_id);
        create_total = p.base_cost;
        edit_total = p.base_cost + extra * p.per_input_image;
    }
    // Only editing is repeated for each selected thumbnail: 20 with n = 3 shows 60.
    return {QString::number(create_total), QString::number(edit_total * n)};
}

button_labels labels(const price_texts& texts, bool has_prompt_box, bool locked, starter started_by,
                     bool selection_checked, int selected_thumbnails)
{
    button_labels out;
    if (!has_prompt_box) {
        // This branch returns early, so neither the lock nor a checked selection changes these
        // captions.
        if (selected_thumbnails <= 1)
            return {tr("Create (★%1)").arg(texts.create), tr("Edit (★%1)").arg(texts.edit)};
        return {tr("Edit to Ratio (★%1)").arg(texts.edit), tr("Edit Original (★%1)").arg(texts.edit)};
    }
    // A checked selection wins over several thumbnails, and both its buttons show the edit price.
    if (selection_checked)
        out = {tr("Crop (★%1)").arg(texts.edit), tr("Replace (★%1)").arg(texts.edit)};
    else if (selected_thumbnails >= 2)
        out = {tr("Edit to Ratio (★%1)").arg(texts.edit), tr("Edit Original (★%1)").arg(texts.edit)};
    else
        out = {tr("Create (★%1)").arg(texts.create), tr("Edit (★%1)").arg(texts.edit)};
    // The button that started the run becomes Cancel and the other keeps its caption; any other
    // starter value turns both into Cancel.
    if (locked) {
        if (started_by != starter::edit)
            out.create = tr("Cancel");
        if (started_by != starter::create)
            out.edit = tr("Cancel");
    }
    return out;
}

token_display ai_token_display(const vel::api_proxy::token_info& info)
{
    // These stay when the info is not valid, and the colour then stays unset.
    QString used = QStringLiteral("?");
    QString limit = QStringLiteral("?");
    token_display out;
    out.tooltip = tr("This shows how many GenAI tokens you have used/have available.");
    if (info.valid) {
        used = QString::number(info.used);
        limit = QString::number(info.limit);
        // The share is taken in single precision: 80 of 100 lies just above 0.8.
        const float share = float(info.used) / float(info.limit);
        // Single precision puts 95 of 100 just below 0.95, so it is yellow; 96 of 100 is red.
        if (double(share) > 0.95)
            out.colour = QStringLiteral("red");
        else if (double(share) > 0.8)
            out.colour = QStringLiteral("yellow");
        if (!info.subscription.isEmpty())
            out.tooltip += "\n" + tr("Your current subscription: %1").arg(info.subscription);
    }
    out.text = tr("Tokens: %1/%2").arg(used, limit);
    return out;
}

fit_result check_fit_for_edit(const vel::api_proxy::ai_model_info* model, QSize main_image,
                              bool selection_checked, const QRectF& crop)
{
    // Without a model or an image the result still says it fits, with the reason as its text.
    if (!model) {
        qCWarning(main_window_log, "Gen Edit: check_fit_for_edit() - No model selected");
        return {true, QStringLiteral("No model selected")};
    }
    if (main_image.width() <= 0 || main_image.height() <= 0) {
        qCWarning(main_window_log, "Gen Edit: check_fit_for_edit() - No image loaded (size: %dx%d)",
                  qMax(0, main_image.width()), qMax(0, main_image.height()));
        return {true, QStringLiteral("No image loaded")};
    }
    QSize size = main_image;
    if (selection_checked) {
        const double w = main_image.width();
        const double h = main_image.height();
        // The crop is in fractions of the image: 0.5 x 0.5 of 1000x800 is checked as 500x400.
        size = QRectF(crop.x() * w, crop.y() * h, crop.width() * w, crop.height() * h).toRect().size();
    }
    const auto [fits, text] = model->check_fit(size.width(), size.height());
    return {fits, text};
}

} // namespace token_prices
