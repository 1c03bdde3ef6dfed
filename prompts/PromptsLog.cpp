#include "PromptsLog.h"

namespace vel {

Q_LOGGING_CATEGORY(prompts_log, "prompts")

} // namespace vel
