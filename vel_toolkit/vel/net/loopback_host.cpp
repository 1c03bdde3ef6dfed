/*
 * Matches the name itself, then literal addresses; other host names are not looked up and give
 * false.
 */
#include "loopback_host.h"

#include <QHostAddress>

namespace vel {

bool is_loopback_host(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace vel
