#include "service_urls.h"

#include "nexo_client.h"

#include <QSettings>

QString relay_base_url(const QSettings& settings)
{
    return settings.value(QLatin1String(relay_base_url_key), QStringLiteral("https://relay.velmora.example/api"))
        .toString();
}

QString connector_base_url(const QSettings& settings)
{
    return settings.value(QLatin1String(connector_base_url_key), vel::nexo::client::default_live_url).toString();
}
