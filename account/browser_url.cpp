/*
 * Decides which URLs may go to the desktop's browser and hands over those that pass.
 * open_in_browser applies may_open_in_browser itself, so callers need not ask first.
 */
#include "browser_url.h"

#include "myvel_log.h"

#include <QDesktopServices>
#include <QHostAddress>

namespace myvel {

namespace {

bool is_loopback_host(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

bool may_open_in_browser(const QUrl& url)
{
    // The host test also turns away URLs without one, such as mailto.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (scheme == QLatin1String("http") && is_loopback_host(url.host()));
}

bool open_in_browser(const QUrl& url)
{
    if (!may_open_in_browser(url)) {
        // Only scheme and host: the rest may carry a one-time code.
        qCWarning(platform_log) << "Not opening a URL with scheme" << url.scheme() << "on host" << url.host()
                                << "in the browser: only https is accepted.";
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace myvel
