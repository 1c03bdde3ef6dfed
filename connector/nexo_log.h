#pragma once

#include <QLoggingCategory>

namespace vel::nexo {

// Warnings of the connector client. They name endpoints and codes, never tokens.
Q_DECLARE_LOGGING_CATEGORY(nexo_log)

} // namespace vel::nexo
