/*
 * Connects the relay client to the account state kept here. Its signals refresh the model list,
 * the token counts and the prices, and token_info hands the stored counts back as one value. Two
 * sources report tokens, the relay and the visualizer, and both write the same fields.
 */
#include "window_generation.h"

#include "main_window.h"
#include "main_window_log.h"

#include <QLoggingCategory>

window_generation::window_generation(MainWindow& window) : w(window) {}

void window_generation::setup_services(const QString& relay_base_url)
{
    // The signals are connected before init, so nothing emitted during it is missed.
    QObject::connect(&api_service, &vel::api_proxy::base_service::available_models_changed, &w,
                     [this] { update_model_list(); });
    QObject::connect(&api_service, &vel::api_proxy::base_service::token_info_updated, &w,
                     [this](const vel::api_proxy::token_info& info) { on_api_token_info(info); });
    QObject::connect(&api_service, &vel::api_proxy::base_service::full_token_info_updated, &w,
                     [this](const vel::api_proxy::full_token_info& info) {
                         if (!info.valid)
                             return;
                         // A new map is made instead of changing the old one, so whoever still
                         // holds a pointer from prices() keeps a consistent set.
                         model_prices = QSharedPointer<QMap<QString, vel::api_proxy::usage_price>>::create(info.prices);
                         update_token_prices();
                     });
    api_service.init(relay_base_url);
}

void window_generation::set_account_credentials(const QString& token, const QString& second_credential)
{
    const bool complete = !token.isEmpty() && !second_credential.isEmpty();
    api_service.set_auth(complete ? token : QString(), complete ? second_credential : QString());
}

void window_generation::on_api_token_info(const vel::api_proxy::token_info& info)
{
    qCDebug(main_window_log, "Token information update: valid=%d, used=%d, limit=%d, plan=\"%s\"",
            int(info.valid), info.used, info.limit, info.subscription.toUtf8().constData());
    // An invalid report is stored too, which clears token_valid; only the prices wait for a valid
    // one.
    token_valid = info.valid;
    token_plan = info.subscription;
    tokens_used = info.used;
    tokens_limit = info.limit;
    update_ai_token_display();
    if (info.valid)
        update_token_prices();
}

void window_generation::on_visualizer_token_info(const vel::api_proxy::token_info& info)
{
    if (!info.valid)
        return;
    // The plan is taken from here only while no valid report is stored; the counts are taken each
    // time.
    if (!token_valid) {
        token_valid = true;
        token_plan = info.subscription;
    }
    tokens_used = info.used;
    tokens_limit = info.limit;
    update_ai_token_display();
}

vel::api_proxy::token_info window_generation::token_info() const
{
    vel::api_proxy::token_info info;
    info.valid = token_valid;
    info.subscription = token_plan;
    info.used = tokens_used;
    info.limit = tokens_limit;
    return info;
}

QString window_generation::model_name(const QString& model_id) const
{
    // An unknown id gives an empty name.
    const auto it = api_service.model_infos.constFind(model_id);
    return it == api_service.model_infos.constEnd() ? QString() : it->display_name;
}
