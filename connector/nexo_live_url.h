#pragma once

#include <QString>

namespace vel::nexo {

// Settings key of the connector service's root; a local run or a test points it elsewhere.
inline constexpr const char* live_url_settings_key = "connector_base_url";

// The connector service's root: the setting under live_url_settings_key (application settings),
// else client::default_live_url.
QString configured_live_url();

} // namespace vel::nexo
