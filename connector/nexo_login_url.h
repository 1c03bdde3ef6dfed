#pragma once

#include <QUrl>

namespace vel::nexo {

// Whether a login page that the service names may be opened in the browser:
// https, or plain http on this computer (local test services).
bool login_url_allowed(const QUrl& url);

} // namespace vel::nexo
