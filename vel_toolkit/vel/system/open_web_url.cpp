#include "open_web_url.h"

#include <QDesktopServices>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QUrl>

namespace vel {

namespace {
Q_LOGGING_CATEGORY(lc_open_url, "open_url")

bool is_loopback_host(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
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
