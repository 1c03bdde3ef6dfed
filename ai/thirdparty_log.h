#pragma once

#include <QLoggingCategory>

namespace vel::api_proxy {

// Log of the AI image and text client ("relaygate").
Q_DECLARE_LOGGING_CATEGORY(thirdparty_log)

} // namespace vel::api_proxy
