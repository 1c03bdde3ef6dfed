#pragma once

#include "fake_relay.h"
#include "stored_sign_in.h"

#include <QPointer>
#include <QString>

class MainWindow;

namespace bl::test {

// A profile signed in to the account service and the connector, with the relay
// accepting the account's pair of credentials ("acct-7" and its token).
struct signed_in_profile : stored_sign_in {
    signed_in_profile();

    // Starts the program as main does; the window it opened, or null.
    QPointer<MainWindow> start();

    fake_relay relay{QStringLiteral("/relay")};
};

} // namespace bl::test
