/*
 * Decides which URLs and redirects a request may use, answering with an empty string for yes and a
 * readable reason for no. Redirects pass the same URL check as first requests, then an origin
 * check if credentials are carried.
 */
#include "request_rules.h"

#include "loopback_host.h"

namespace vel::network_request {

namespace {

int effective_port(const QUrl& url)
{
    if (url.port() > 0)
        return url.port();
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ? 80 : 443;
}

} // namespace

QString refusal_for(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return QStringLiteral("Refused to send a request with the unsupported URL scheme \"%1\"").arg(url.scheme());
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("Refused to send a request to an address without a host");
    if (scheme == QLatin1String("https") || is_loopback_host(url.host()))
        return {};
    return QStringLiteral("Refused to send a request over plain http to \"%1\": only https is allowed "
                          "for hosts other than this computer")
        .arg(url.host());
}

bool same_origin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && effective_port(a) == effective_port(b);
}

QString origin_text(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("an address without a valid host");
    return QStringLiteral("%1://%2:%3").arg(url.scheme().toLower(), url.host().toLower()).arg(effective_port(url));
}

// The target's own rule comes first, so a step down to plain http on a remote host is refused even
// without credentials. With credentials, moving from port 443 to 8443 on the same host is refused
// too, since the port is part of the origin.
QString redirect_refusal(const QUrl& from, const QUrl& to, bool carries_credentials)
{
    const QString refusal = refusal_for(to);
    if (!refusal.isEmpty())
        return QStringLiteral("Refused to follow a redirect from %1: %2").arg(origin_text(from), refusal);
    if (carries_credentials && !same_origin(from, to))
        return QStringLiteral("Refused to follow a redirect from %1 to %2: the request carries credentials "
                              "meant for %1 only")
            .arg(origin_text(from), origin_text(to));
    return {};
}

// Matches parts of names, so Proxy-Authorization and Set-Cookie count, and so does Author.
bool is_credential_header(const QString& name)
{
    return name.contains(QLatin1String("auth"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("token"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("cookie"), Qt::CaseInsensitive);
}

} // namespace vel::network_request
