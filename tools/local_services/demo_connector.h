#pragma once

#include "fake_connector.h"
#include "fake_dam.h"
#include "fake_connector_logins.h"

#include <QString>

// The connector of the local demo with its connector session ready.
class demo_connector
{
public:
    demo_connector();

    QString base_url() const { return connector.base_url(); }
    bl::test::fake_connector& service() { return connector; }

private:
    bl::test::fake_connector connector;
    // Browser logins that complete by themselves after a few polls.
    bl::test::fake_connector_logins logins{connector};
    // The demo provider's folders, assets and searches.
    bl::test::fake_dam dam;
};
