#pragma once

#include "fake_connector.h"
#include "fake_dam.h"
#include "fake_dam_assets.h"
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
    // The DAM's answer with a thumbnail address on every asset it lists.
    bl::test::scripted_reply with_thumbnails(bl::test::scripted_reply reply) const;

    bl::test::fake_connector connector;
    // Browser logins that complete by themselves after a few polls.
    bl::test::fake_connector_logins logins{connector};
    // The demo provider's folders, assets and searches.
    bl::test::fake_dam dam;
    // Takes the upload helper's files (listings and asset records are the DAM's above).
    bl::test::fake_dam_assets uploads{connector};
};
