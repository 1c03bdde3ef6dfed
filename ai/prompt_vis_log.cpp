/*
 * Defines the "prompt_vis" logging category, enabled from debug level up.
 */
#include "prompt_vis_log.h"

namespace vel::api_proxy {

Q_LOGGING_CATEGORY(prompt_vis_log, "prompt_vis", QtDebugMsg)

} // namespace vel::api_proxy
