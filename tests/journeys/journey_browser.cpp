/*
 * While the object lives, http and https links opened through QDesktopServices land in its open
 * slot, which appends them in call order.
 */
#include "journey_browser.h"

#include <QDesktopServices>

namespace journey {

browser::browser()
{
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open");
}

browser::~browser()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void browser::open(const QUrl& url)
{
    opened.append(url);
}

} // namespace journey
