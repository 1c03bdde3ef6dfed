#include "git_version.h"

#include "bl_git_revision.h"

#include <map>
#include <sstream>

namespace git_version {

namespace {
// All components are built from one repository, so they share its revision.
const std::map<std::string, std::string>& table()
{
    static const std::map<std::string, std::string> versions{
        {"application", BL_GIT_HASH},
        {"vel_infrastructure", BL_GIT_HASH},
        {"vel_toolkit", BL_GIT_HASH},
    };
    return versions;
}
} // namespace

std::string version()
{
    return table().at("application");
}

std::string versions_formatted()
{
    std::ostringstream out;
    for (const auto& [component, hash] : table())
        out << "Component: " << component << "\tVersion: " << hash << "\n";
    return out.str();
}

} // namespace git_version
