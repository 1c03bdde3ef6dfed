#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The operating system's side of the Photoshop bridge: finding installed applications and running a
// script in one of them. No Photoshop exists for Linux, so nothing is ever found here.
class photoshop_host
{
public:
    // Locations (application bundle URLs as text) of every installed Photoshop.
    static QStringList installed_locations();
    // The location of the installation the system opens by default; empty when none.
    static QString default_location();
    // The bundle path behind a location; empty when it names no application.
    static QString bundle_path(const QString& location);
    // Runs a script in the application at location (empty: the default installation) and returns its
    // result text; nothing when no such application can be reached.
    static std::optional<QString> run_script(const QString& location, const QString& script);
    // Why an exchange fails on this system, for the user.
    static QString failure_hint();
};

} // namespace platform
