#pragma once

#include "fake_relay.h"
#include "fake_relay_models.h"

#include <QList>
#include <QVariantMap>

class MainWindow;

namespace bl::test {

// The fake relay with the image model "img-gen", for a window that is signed in to it.
struct relay_fixture
{
    relay_fixture();

    // The settings that point a window at this relay.
    QVariantMap stored() const;
    // Gives the window the account's credentials, waits for the model list and picks "IMG-GEN" in
    // the header's chooser.
    void sign_in(MainWindow& window);
    QList<fake_relay_models::image_request> sent() const;
    // Types a prompt, picks 1:1 and clicks Create; the relay holds the answer back, so the window
    // stays locked.
    void start_held_request(MainWindow& window);

    fake_relay relay{"/relay"};
    fake_relay_models models{relay};
};

} // namespace bl::test
