#pragma once

#include "ai/api_proxy.h"
#include "fake_relay.h"
#include "fake_relay_models.h"

#include <QImage>

namespace bl::test {

// The relay client's image type holding the picture's pixels.
vel::api_proxy::relay_image to_relay_image(const QImage& image);
// The pixel as 0xAARRGGBB.
unsigned pixel_at(const vel::api_proxy::relay_image& image, int x, int y);

// An AI client against the fake relay with its model routes, initialised
// with a credential pair the relay accepts.
struct model_relay_fixture {
    model_relay_fixture();

    fake_relay relay{"/relay"};
    fake_relay_models models{relay};
    vel::api_proxy::api_proxy service;

    // Fetches the catalogue; true once available_models_changed came.
    bool load_catalogue();
    static bool load_catalogue(vel::api_proxy::api_proxy& client);
    // Points another client at the relay, initialised as the fixture's own.
    void connect_client(vel::api_proxy::api_proxy& client);
    // True when the handle's finished comes exactly once, later than now
    // (never during the call that made it).
    static bool finishes_later(const QPointer<vel::api_proxy::handle>& request);
    // The JSON bodies that reached a model's proxy path, in order.
    QList<QJsonObject> bodies_to(const QString& model_id) const;
};

} // namespace bl::test
