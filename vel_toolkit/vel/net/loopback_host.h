#pragma once

#include <QString>

namespace vel {

// "localhost" or a loopback address: this computer, where plain http is allowed for local services.
bool is_loopback_host(const QString& host);

} // namespace vel
