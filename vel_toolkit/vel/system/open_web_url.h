#pragma once

class QUrl;

namespace vel {

// True for https, and for plain http to this computer (local test services).
bool is_openable_web_url(const QUrl& url);

// Opens the URL in the default browser when is_openable_web_url allows it; otherwise logs the
// refusal and opens nothing. Returns whether the URL was handed to the browser.
bool open_web_url(const QUrl& url);

} // namespace vel
