/*
 * Joins a relay client to the fake relay and gives tests the steps they share. The constructor
 * makes the relay accept one credential pair and points the fixture's own client at it. A test
 * then loads the catalogue, makes a request, waits for its handle and reads back the bodies the
 * relay recorded.
 */
#include "model_relay_fixture.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "vel/image/image_unified_crossbreed.h"

namespace bl::test {

vel::api_proxy::relay_image to_relay_image(const QImage& image)
{
    return vel::api_proxy::relay_image(vel::image_unified<vel::image_crossbreed>(image));
}

unsigned pixel_at(const vel::api_proxy::relay_image& image, int x, int y)
{
    return image.get(x, y).value;
}

model_relay_fixture::model_relay_fixture()
{
    relay.set_credentials("token-A", "license-B");
    connect_client(service);
}

void model_relay_fixture::connect_client(vel::api_proxy::api_proxy& client)
{
    client.init(relay.base_url());
    // Assigned directly, because set_auth would also queue a token-info request.
    client.auth_token = "token-A";
    client.auth_id = "license-B";
}

bool model_relay_fixture::load_catalogue()
{
    return load_catalogue(service);
}

bool model_relay_fixture::load_catalogue(vel::api_proxy::api_proxy& client)
{
    QSignalSpy changed(&client, &vel::api_proxy::base_service::available_models_changed);
    client.refresh_model_info();
    return changed.wait(10000);
}

bool model_relay_fixture::finishes_later(const QPointer<vel::api_proxy::handle>& request)
{
    if (!request)
        return false;
    QSignalSpy finished(request.data(), &vel::api_proxy::handle::finished);
    // A finished emitted before the spy existed is missed, so the wait runs out and gives false.
    if (!finished.isEmpty() || !finished.wait(15000))
        return false;
    // One more round of events, so that a second finished would be counted.
    QTest::qWait(0);
    return finished.size() == 1;
}

QList<QJsonObject> model_relay_fixture::bodies_to(const QString& model_id) const
{
    QList<QJsonObject> bodies;
    for (const auto& request : relay.requests_to("proxy/" + model_id))
        bodies.append(QJsonDocument::fromJson(request.body).object());
    return bodies;
}

} // namespace bl::test
