#include "nexo_log.h"

namespace vel::nexo {

Q_LOGGING_CATEGORY(nexo_log, "nexo")

} // namespace vel::nexo
