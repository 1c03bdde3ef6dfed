#pragma once

#include "demo_dam.h"
#include "demo_dam_api.h"
#include "demo_dam_media.h"
#include "fake_connector.h"
#include "fake_connector_logins.h"

#include <QJsonObject>
#include <QString>

#include <functional>

// The connector of the local demo: the connector session, browser logins that complete by
// themselves, and one DAM provider ("Demo DAM") that can do everything the program asks of a DAM.
class demo_connector
{
public:
    // Uploaded files go to the media folder; an empty one keeps them in memory.
    explicit demo_connector(const QString& media_folder = {});

    QString base_url() const { return connector.base_url(); }
    bl::test::fake_connector& service() { return connector; }
    demo_dam& content() { return dam; }
    demo_dam_api& api() { return dam_api; }

    // The sessions and tokens handed out and the DAM's content, and the same back after a restart;
    // false (nothing changed) for a state that is not one of ours.
    QJsonObject state() const;
    bool restore(const QJsonObject& state);
    static bool readable(const QJsonObject& state);

private:
    bl::test::fake_connector connector;
    // Browser logins that complete by themselves after a few polls.
    bl::test::fake_connector_logins logins{connector};
    demo_dam dam;
    demo_dam_media media;
    demo_dam_api dam_api{connector, dam, media};
};
