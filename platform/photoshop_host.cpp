/*
 * Gives the fixed answers of a system without a host application: empty locations and paths, no
 * script result whatever the arguments, and a translated hint for the user.
 */
#include "photoshop_host.h"

#include <QCoreApplication>

namespace platform {

QStringList photoshop_host::installed_locations()
{
    return {};
}

QString photoshop_host::default_location()
{
    return {};
}

QString photoshop_host::bundle_path(const QString&)
{
    return {};
}

std::optional<QString> photoshop_host::run_script(const QString&, const QString&)
{
    return std::nullopt;
}

QString photoshop_host::failure_hint()
{
    return QCoreApplication::translate("photoshop_host",
                                       "No supported host application (Adobe Photoshop) is installed on this system.");
}

} // namespace platform
