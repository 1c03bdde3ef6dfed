#pragma once

#include <QLoggingCategory>

// Log of the relay clients: service base, errors, token information, image transport.
Q_DECLARE_LOGGING_CATEGORY(relaygate_common)
