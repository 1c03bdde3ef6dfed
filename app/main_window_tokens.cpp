#include "main_window.h"

#include "account/myvel_api.h"
#include "service_urls.h"

#include <QLoggingCategory>

void MainWindow::setup_ai_services()
{
    connect(&api_service, &vel::api_proxy::base_service::available_models_changed, this, &MainWindow::update_model_list);
    connect(&api_service, &vel::api_proxy::base_service::token_info_updated, this, &MainWindow::on_api_token_info);
    connect(&api_service, &vel::api_proxy::base_service::full_token_info_updated, this,
            [this](const vel::api_proxy::full_token_info& info) {
                if (!info.valid)
                    return;
                model_prices = QSharedPointer<QMap<QString, vel::api_proxy::usage_price>>::create(info.prices);
                update_token_prices();
            });
    connect(&library().visualizer(), &vel::api_proxy::base_service::token_info_updated, this,
            &MainWindow::on_visualizer_token_info);

    const QString base = relay_base_url(settings);
    library().visualizer().init(base + "/vis");
    api_service.init(base);

    refresh_account_credentials();
    // The account's id is known once the token check has answered, and a new sign-in may change both;
    // a sign-out or a rejected token takes the pair away from the relay clients.
    if (const auto api = myvel::myvel_api::instance()) {
        connect(api.data(), &myvel::myvel_api::auth_token_valid, this, &MainWindow::refresh_account_credentials);
        connect(api.data(), &myvel::myvel_api::auth_token_changed, this, &MainWindow::refresh_account_credentials);
    }
}

void MainWindow::refresh_account_credentials()
{
    const auto api = myvel::myvel_api::instance();
    const std::optional<QString> token = get_myvel_token();
    const std::optional<QString> id = api ? api->get_uid() : std::nullopt;
    set_account_credentials(token.value_or(QString()), id.value_or(QString()));
}

void MainWindow::set_account_credentials(const QString& token, const QString& second_credential)
{
    // The relay refuses half a pair: without both the services hold neither, so no request
    // carries the credentials of an account that has signed out or been refused.
    const bool complete = !token.isEmpty() && !second_credential.isEmpty();
    api_service.set_auth(complete ? token : QString(), complete ? second_credential : QString());
    library().visualizer().set_auth(complete ? token : QString(), complete ? second_credential : QString());
}

void MainWindow::on_api_token_info(const vel::api_proxy::token_info& info)
{
    qDebug("Token information update: valid=%d, used=%d, limit=%d, plan=\"%s\"", int(info.valid), info.used,
           info.limit, info.subscription.toUtf8().constData());
    token_valid = info.valid;
    token_plan = info.subscription;
    tokens_used = info.used;
    tokens_limit = info.limit;
    update_ai_token_display();
    if (info.valid)
        update_token_prices();
}

void MainWindow::on_visualizer_token_info(const vel::api_proxy::token_info& info)
{
    if (!info.valid)
        return;
    if (!token_valid) {
        token_valid = true;
        token_plan = info.subscription;
    }
    tokens_used = info.used;
    tokens_limit = info.limit;
    update_ai_token_display();
}

QString MainWindow::model_name(const QString& model_id) const
{
    const auto it = api_service.model_infos.constFind(model_id);
    return it == api_service.model_infos.constEnd() ? QString() : it->display_name;
}
