#pragma once

#include <QString>

class QSettings;

// The web services' base URLs: settings, so that a local run and the tests point the program at
// their own services; the built-in defaults are the production services.
QString relay_base_url(const QSettings& settings);

inline constexpr const char* relay_base_url_key = "relay_base_url";
// The connector's: vel::nexo::live_url_settings_key ("connector_base_url").
