#pragma once

#include "fake_connector.h"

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
};
