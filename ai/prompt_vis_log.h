#pragma once

#include <QLoggingCategory>

namespace vel::api_proxy {

// Log of the prompt visualizer client ("prompt_vis").
Q_DECLARE_LOGGING_CATEGORY(prompt_vis_log)

} // namespace vel::api_proxy
