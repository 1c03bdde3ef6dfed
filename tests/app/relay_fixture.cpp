/*
 * Signs a window in to a fake relay with one image model and can leave a request hanging there.
 * The window must be built with the settings from stored(), and start_held_request() relies on the
 * model picked in sign_in().
 */
#include "relay_fixture.h"

#include "prompt_ui/PromptBox.h"
#include "app/main_window.h"
#include "app/service_urls.h"
#include "window_fixture.h"

#include "vel/ui/button_round_quillon.h"

#include <QSignalSpy>

namespace bl::test {

relay_fixture::relay_fixture()
{
    models.serve_image_model(QStringLiteral("img-gen"));
}

QVariantMap relay_fixture::stored() const
{
    return {{QLatin1String(relay_base_url_key), relay.base_url()}};
}

void relay_fixture::sign_in(MainWindow& window)
{
    window.set_account_credentials(QStringLiteral("token"), QStringLiteral("licence"));
    // With models already there the wait is skipped, since it would look for a signal that may
    // have passed.
    if (window.generation().models().isEmpty()) {
        QSignalSpy loaded(&window.generation().relay(), &vel::api_proxy::base_service::available_models_changed);
        window.generation().relay().refresh_model_info();
        loaded.wait(10000);
    }
    if (!pick(window.header().model_combo(), QStringLiteral("IMG-GEN")))
        qWarning("The model chooser offers no IMG-GEN");
}

void relay_fixture::start_held_request(MainWindow& window)
{
    // Scripted before the click, so the request already meets the stalled reply.
    relay.script("proxy/img-gen", {scripted_reply::failing(fault::stall)});
    if (!pick(window.header().aspect_combo(), QStringLiteral("1:1")))
        qWarning("The ratio chooser offers no 1:1");
    type_prompt(window, QStringLiteral("a fox"));
    window.header().create_button()->click();
}

QList<fake_relay_models::image_request> relay_fixture::sent() const
{
    return models.image_requests(QStringLiteral("img-gen"));
}

} // namespace bl::test
