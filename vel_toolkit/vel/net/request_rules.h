#pragma once

// The rules every HTTP request of the program keeps, in one place so that the
// request layer, the helpers and their tests agree on them.

#include <QString>
#include <QUrl>

namespace vel::network_request {

// Empty when a request may be sent to the URL: https, or plain http to this
// computer. Otherwise why not, naming only the host (never path or query).
QString refusal_for(const QUrl& url);

// Same scheme, host (case-insensitive) and port (the scheme's default port
// when none is given).
bool same_origin(const QUrl& a, const QUrl& b);

// "scheme://host:port" of a URL, for log lines and error texts: no user,
// path or query.
QString origin_text(const QUrl& url);

// Empty when a request to `from` may follow a redirect to `to`; otherwise why
// not. A request that carries credentials stays with the origin they were
// meant for; every hop keeps the URL rule above.
QString redirect_refusal(const QUrl& from, const QUrl& to, bool carries_credentials);

// A header whose value is a credential: its name contains "auth", "token" or
// "cookie" (any case).
bool is_credential_header(const QString& name);

} // namespace vel::network_request
