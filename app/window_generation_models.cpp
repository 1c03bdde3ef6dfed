/*
 * Keeps the image models, the chosen model and the aspect ratio in step between the settings, the
 * header menus, the prompt box's active variant and the reference slots. A new catalogue enters
 * through update_model_list, which merges it with the stored choices, rebuilds the model menu and
 * ends in set_ai_model; that fills the ratio menu and ends in set_gen_size. Switching prompt
 * variants goes the other way: setGenParamsInUI takes the variant's values and applies them
 * through the same two setters. The setters change the fields here before they tell the prompt
 * box.
 */
#include "window_generation.h"

#include "main_window.h"

#include "app_settings.h"
#include "main_window_log.h"
#include "model_choice.h"
#include "prompt_ui/PromptBox.h"
#include "prompt_ui/ref_image_bar.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/palette.h"
#include "vel/ui/style_appliers.h"

#include <QPainter>

#include <algorithm>

namespace {

// Draws the outline of a ratio's shape beside the entry's text.
void paint_ratio_icon(QPainter& painter, const QWidget* button, int w, int h)
{
    // The longer side is 12 pixels and the other is scaled and cut to a whole number: 16:9 gives
    // 12 by 6 (from 6.75), 9:16 gives 6 by 12, and 1:1 gives 12 by 12.
    const double r = double(w) / double(h);
    const int iw = r > 1 ? 12 : int(12 * r);
    const int ih = r > 1 ? int(12 / r) : 12;
    painter.setPen(QColor(ui_color::text.r, ui_color::text.g, ui_color::text.b));
    painter.setBrush(Qt::NoBrush);
    // The outline is centred on x = 40 and on the middle of the button's height.
    painter.drawRect(40 - iw / 2, button->height() / 2 - ih / 2, iw, ih);
}

} // namespace

const QStringList& window_generation::builtin_seen_model_ids()
{
    static const QStringList ids{
        QStringLiteral("3f1c2a7d9b0e4c58a6d2f1e0b9c8a7d6e5f4a3b2"),
        QStringLiteral("8a4e6c0b2d1f3e5a7c9b8d0f1e2a3c4b5d6e7f80"),
        QStringLiteral("b7d93e1a5c2f4b6d8e0a1c3f5b7d9e2a4c6f8b01"),
        QStringLiteral("e2c4a6f8b0d1e3f5a7c9b2d4f6a8c0e1b3d5f7a9"),
    };
    return ids;
}

void window_generation::update_model_list()
{
    ai_models_available = api_service.get_available_models(vel::api_proxy::ai_model_type::image);

    QStringList seen = w.settings().value(QStringLiteral("ai_model_ids_seen")).toStringList();
    const QStringList stored_disabled = w.settings().value(app_settings::ai_models_disabled).toStringList();
    // Settings with a list of switched-off models but no seen list get the built-in ids as seen.
    // Otherwise such a model would look new in the loop below, and one of the vendor "bfl" would
    // be switched off although the stored list does not name it.
    if (w.settings().contains(app_settings::ai_models_disabled) && seen.isEmpty())
        seen += builtin_seen_model_ids();

    // Without a catalogue nothing can be told about the user's choices: keep them for when it returns.
    if (!ai_models_available.isEmpty()) {
        // Built anew from the stored list, so only ids that the catalogue contains remain in the
        // set.
        ai_models_disabled.clear();
        for (auto it = ai_models_available.cbegin(); it != ai_models_available.cend(); ++it) {
            // Read before the id is appended, because the vendor test below needs to know how it
            // was before this pass.
            const bool was_seen = seen.contains(it.key());
            if (!was_seen)
                seen.append(it.key());
            // A stored choice counts first. A new "bfl" model starts switched off and is saved as
            // such; once the user has switched it on, it is in the seen list but not in the stored
            // one, so later passes leave it on.
            if (stored_disabled.contains(it.key()))
                ai_models_disabled.insert(it.key());
            else if (!was_seen && it->model_vendor_id == QLatin1String("bfl"))
                ai_models_disabled.insert(it.key());
        }
        // The two lists belong together: with only the seen list saved, a new model switched off
        // here would count as known and switched on in the next pass.
        w.settings().setValue(QStringLiteral("ai_model_ids_seen"), seen);
        w.settings().setValue(app_settings::ai_models_disabled,
                          QStringList(ai_models_disabled.begin(), ai_models_disabled.end()));
    }

    const auto enabled = ai_models_enabled();
    if (!w.header().model_combo())
        return;
    w.header().model_combo()->clear();

    if (enabled.isEmpty()) {
        // The entry only carries a text and does nothing when clicked. The wording separates an
        // empty catalogue from one in which the user has switched every model off.
        w.header().model_combo()->add_button(ai_models_available.isEmpty() ? tr("No models available")
                                                              : tr("No models activated, check your settings."),
                                std::function<void()>([] {}));
        return;
    }

    const QString stored_id = w.settings().value(app_settings::current_ai_model_id).toString();
    // Started again at 1 for each list, so the number of slots can also shrink when models
    // disappear, but never below one.
    ai_reference_limit_widest = 1;
    QStringList ids = enabled.keys();
    // The keys come in id order. The stable sort keeps that order for equal names, so the menu
    // looks the same each time.
    std::stable_sort(ids.begin(), ids.end(), [&enabled](const QString& a, const QString& b) {
        return enabled[a].display_name.compare(enabled[b].display_name, Qt::CaseInsensitive) < 0;
    });
    for (const QString& id : ids) {
        const auto& model = enabled[id];
        qCDebug(main_window_log, "Model: %s (id=%s)", qPrintable(model.display_name), qPrintable(id));
        ai_reference_limit_widest = std::max(ai_reference_limit_widest, model.reference_image_limit);
        const QString name = model.display_name;
        // The id and the name are captured by value, as the enabled map is gone by the time the
        // entry is clicked.
        auto* entry = w.header().model_combo()->add_button(name, std::function<void()>([this, id, name] { set_ai_model(id, name); }));
        add_left_aligned_button_style(entry);
    }
    w.header().model_combo()->add_separator();
    auto* more = w.header().model_combo()->add_button(tr("Activate More"), std::function<void()>([this] {
        if (w.header().settings_button())
            w.header().settings_button()->click();
    }));
    add_left_aligned_button_style(more);

    if (w.ref_bar()) {
        // The number of slots follows the widest enabled model, so a change of model only has to
        // move the limit. That limit is still the previous model's here; set_ai_model below brings
        // it up to date.
        w.ref_bar()->setWidgetCount(ai_reference_limit_widest);
        w.ref_bar()->setCurrentModelLimit(ai_reference_limit);
    }
    w.syncRefSlotUIToCurrentTab();

    // An enabled model was found above, so the catalogue is not empty and its first entry can be
    // used when the stored id is no longer listed.
    const auto stored = ai_models_available.constFind(stored_id);
    if (stored != ai_models_available.constEnd())
        set_ai_model(stored_id, stored->display_name);
    else
        set_ai_model(ai_models_available.firstKey(), ai_models_available.first().display_name);
    update_gen_edit_warning_icon();
    update_token_prices();
}

QMap<QString, vel::api_proxy::ai_model_info> window_generation::ai_models_enabled() const
{
    QMap<QString, vel::api_proxy::ai_model_info> enabled;
    for (auto it = ai_models_available.cbegin(); it != ai_models_available.cend(); ++it)
        if (!ai_models_disabled.contains(it.key()))
            enabled.insert(it.key(), it.value());
    return enabled;
}

void window_generation::set_ai_model(const QString& model_id, const QString& model_name)
{
    setModelInActiveVariantAndDefault(model_id, model_name);
    // An id missing from the catalogue gives a default-constructed model here instead of an error.
    const vel::api_proxy::ai_model_info model = ai_models_available.value(model_id);
    if (w.header().model_combo()) {
        w.header().model_combo()->caption = model_name;
        w.header().model_combo()->update();
    }
    ai_reference_limit = model.reference_image_limit;
    if (w.ref_bar())
        w.ref_bar()->setCurrentModelLimit(ai_reference_limit);
    w.syncRefSlotUIToCurrentTab();
    update_gen_edit_warning_icon();
    update_token_prices();

    // The ratio in use is kept as the starting point for the choice at the end, so a change of
    // model does not simply fall back to the first ratio in the list.
    const vel::api_proxy::aspect_ratio current{gen_aspect_ratio.x(), gen_aspect_ratio.y()};
    if (w.header().aspect_combo()) {
        w.header().aspect_combo()->clear();
        for (const auto& ratio : model.create_ratios) {
            const QString text = QStringLiteral("%1:%2").arg(ratio.w).arg(ratio.h);
            auto* entry = w.header().aspect_combo()->add_button(text, std::function<void(QString)>([this, ratio](const QString& t) {
                set_gen_size({ratio.w, ratio.h}, t);
            }));
            // The function is stored in the entry whose pointer it captures, so the pointer cannot
            // outlive the button; the ratio is a copy, because the model is a local.
            entry->custom_paint = [entry, ratio](QPainter& painter) { paint_ratio_icon(painter, entry, ratio.w, ratio.h); };
        }
    }
    const auto choice = model_choice::closest_create_ratio(model.create_ratios, current);
    set_gen_size({choice.w, choice.h}, QString());
}

void window_generation::setModelInActiveVariantAndDefault(const QString& model_id, const QString& model_name)
{
    // Set before the prompt box is told. If that leads back to setGenParamsInUI, the model already
    // matches and only the caption is refreshed, so the calls do not go round in circles.
    current_ai_model_id = model_id;
    w.settings().setValue(app_settings::current_ai_model_id, model_id);
    if (w.header().prompt_box())
        w.header().prompt_box()->setActiveVariantModel(model_id, model_name);
}

void window_generation::set_gen_size(QPair<int, int> size, const QString& text)
{
    // Set first for the same reason as the model id: a call coming back through setGenParamsInUI
    // finds the ratio unchanged and stops there.
    gen_aspect_ratio = QPoint(size.first, size.second);
    if (w.header().prompt_box())
        w.header().prompt_box()->setActiveVariantRatio(size.first, size.second);
    if (w.header().aspect_combo()) {
        // A ratio with both terms is shown as numbers, such as 16:9, whatever the text says.
        // Without them the text is shown, and with no text either the old caption stays.
        if (size.first > 0 && size.second > 0)
            w.header().aspect_combo()->caption = QStringLiteral("%1:%2").arg(size.first).arg(size.second);
        else if (!text.isEmpty())
            w.header().aspect_combo()->caption = text;
        w.header().aspect_combo()->update();
    }
    update_gen_edit_warning_icon();
    update_token_prices();
}

void window_generation::setGenParamsInUI(const QString& modelId, const QString& modelName, int aspectW, int aspectH,
                                  bool glow)
{
    // A variant that names no model leaves the current one in place.
    if (w.header().model_combo() && (!modelId.isEmpty() || !modelName.isEmpty())) {
        const auto& available = ai_models_available;
        QString chosen;
        // The id decides when the catalogue has it. Otherwise the first model with exactly the
        // stored display name is taken, which still finds a model now listed under another id.
        if (available.contains(modelId)) {
            chosen = modelId;
        } else if (!modelName.isEmpty()) {
            for (auto it = available.cbegin(); it != available.cend(); ++it)
                if (it->display_name == modelName) {
                    chosen = it.key();
                    break;
                }
        }
        // The model is already in use, so nothing is rebuilt and nothing glows. The caption is
        // still written, since an earlier variant with an unknown model may have left the request
        // to select one there.
        if (!chosen.isEmpty() && chosen == current_ai_model_id) {
            w.header().model_combo()->caption = available[chosen].display_name;
            w.header().model_combo()->update();
        } else if (!chosen.isEmpty()) {
            set_ai_model(chosen, available[chosen].display_name);
            if (glow)
                MainWindow::applyGlowEffect(w.header().model_combo(), 500);
        } else if (!modelId.isEmpty()) {
            w.header().model_combo()->caption = tr("Select AI Model");
            w.header().model_combo()->update();
            if (glow)
                MainWindow::applyGlowEffect(w.header().model_combo(), 500);
        }
    }
    // Comes after the model because set_ai_model picks a ratio of its own, which the variant's
    // must override. Both numbers are passed by value, so they survive that step writing another
    // ratio into the active variant.
    if (aspectW > 0 && aspectH > 0 && QPoint(aspectW, aspectH) != gen_aspect_ratio) {
        set_gen_size({aspectW, aspectH}, QString());
        if (glow && w.header().aspect_combo())
            MainWindow::applyGlowEffect(w.header().aspect_combo(), 500);
    }
}

QString window_generation::formatTabValidationMessage(int count, const QStringList& tab_names, const QString& one,
                                               const QString& several) const
{
    return model_choice::formatTabValidationMessage(count, tab_names, one, several);
}

void window_generation::connect_prompt_box_variant_signals()
{
    if (!w.header().prompt_box())
        return;
    auto active_in_list = [this] {
        const int i = w.header().prompt_box()->activeVariantIndex();
        return i >= 0 && i < w.header().prompt_box()->variants().size();
    };
    // Call it only after active_in_list has returned true, as it uses the index without a test of
    // its own.
    auto apply_active_params = [this] {
        const auto& v = w.header().prompt_box()->variants()[w.header().prompt_box()->activeVariantIndex()];
        setGenParamsInUI(v.aiModelId, v.aiModelName, v.aspectRatioW, v.aspectRatioH, true);
    };
    // Runs while the old variant is still active, so the sidebar's state is saved to the variant
    // being left.
    QObject::connect(w.header().prompt_box(), &vel::PromptBox::variantAboutToChange, &w, [this] {
        if (w.header().prompt_box()->activeVariantIndex() >= 0)
            w.syncSidebarToActiveVariant();
    });
    // The model is applied before the sidebar, so the reference limit already fits the new variant
    // when its pictures are put in. The sidebar is updated even when no variant is active.
    QObject::connect(w.header().prompt_box(), &vel::PromptBox::variantChanged, &w, [this, active_in_list, apply_active_params] {
        if (active_in_list())
            apply_active_params();
        w.applyActiveVariantToSidebar();
    });
    QObject::connect(w.header().prompt_box(), &vel::PromptBox::activeVariantGenParamsChanged, &w, [active_in_list, apply_active_params] {
        if (active_in_list())
            apply_active_params();
    });
}

void window_generation::restore_aspect_ratio()
{
    // The default 0:0 fails the test below, so without a stored ratio nothing changes. The value
    // is not compared with the model's ratios here; set_ai_model does that later.
    const QPoint ratio = w.settings().value(QStringLiteral("gen_aspect_ratio"), QPoint(0, 0)).toPoint();
    if (ratio.x() > 0 && ratio.y() > 0) {
        gen_aspect_ratio = ratio;
        if (w.header().prompt_box())
            w.header().prompt_box()->setActiveVariantRatio(ratio.x(), ratio.y());
        if (w.header().aspect_combo()) {
            w.header().aspect_combo()->caption = QStringLiteral("%1:%2").arg(ratio.x()).arg(ratio.y());
            w.header().aspect_combo()->update();
        }
        update_gen_edit_warning_icon();
        update_token_prices();
    }
}

void window_generation::restore_disabled_models()
{
    ai_models_disabled.clear();
    if (w.settings().contains(app_settings::ai_models_disabled)) {
        // The ids are taken without a look at the catalogue; update_model_list later narrows the
        // set to listed models.
        for (const QVariant& id : w.settings().value(app_settings::ai_models_disabled).toList()) {
            const QString text = id.toString();
            if (!text.isEmpty())
                ai_models_disabled.insert(text);
        }
    }
}

void window_generation::save_settings()
{
    // The ratio setters above do not store the ratio, so this call does; the model id was already
    // written when it was chosen.
    w.settings().setValue(QStringLiteral("gen_aspect_ratio"), gen_aspect_ratio);
    w.settings().setValue(app_settings::current_ai_model_id, current_ai_model_id);
}

bool window_generation::toggle_expand_aspect_ratio()
{
    // The switch is not among the values save_settings stores.
    create_expand_aspect_ratio = !create_expand_aspect_ratio;
    return create_expand_aspect_ratio;
}
