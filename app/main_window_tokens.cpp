#include "main_window.h"

#include "window_generation.h"

#include "account/myvel_api.h"
#include "service_urls.h"

#include <QLoggingCategory>

void MainWindow::setup_ai_services()
{
    connect(&library().visualizer(), &vel::api_proxy::base_service::token_info_updated, this,
            [this](const vel::api_proxy::token_info& info) { generation_concern->on_visualizer_token_info(info); });

    const QString base = relay_base_url(settings_);
    library().visualizer().init(base + "/vis");
    generation_concern->setup_services(base);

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
    generation_concern->set_account_credentials(token, second_credential);
    library().visualizer().set_auth(complete ? token : QString(), complete ? second_credential : QString());
}
