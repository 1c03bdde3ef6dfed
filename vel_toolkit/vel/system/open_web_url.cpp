/*
 * Checks a URL before handing it to the desktop. A valid URL with a host is required, then https
 * passes for any host and http only for a loopback one; other schemes, such as file, are stopped
 * here because QDesktopServices would start whatever handler is registered for them.
 */
#include "open_web_url.h"

#include "vel/net/loopback_host.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QUrl>

namespace vel {

namespace {
Q_LOGGING_CATEGORY(lc_open_url, "open_url")
} // namespace

bool is_openable_web_url(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && is_loopback_host(url.host());
}

bool open_web_url(const QUrl& url)
{
    if (!is_openable_web_url(url)) {
        // Only scheme and host: the rest may carry a one-time code.
        qCWarning(lc_open_url).noquote() << "Not opening a URL with scheme" << url.scheme() << "and host"
                                         << url.host() << ": only https (or http to this computer) is opened";
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace vel
