#pragma once

#include <QUrl>

namespace myvel {

// URLs that a web service hands over are opened in the browser only over
// https, or http to this computer (for local test services).
bool may_open_in_browser(const QUrl& url);

// Opens the URL when it may be opened; otherwise logs it and returns false.
bool open_in_browser(const QUrl& url);

} // namespace myvel
