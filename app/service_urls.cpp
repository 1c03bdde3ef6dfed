/*
 * Reads the relay's base URL from settings, falling back to a built-in default.
 */
#include "service_urls.h"

#include <QSettings>

QString relay_base_url(const QSettings& settings)
{
    return settings.value(QLatin1String(relay_base_url_key), QStringLiteral("https://relay.velmora.example/api"))
        .toString();
}

