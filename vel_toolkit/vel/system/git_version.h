#pragma once

#include <string>

// Which source revision went into this build, for the about box and the
// system information text.
namespace git_version {

// Short hash of the application's own sources.
std::string version();

// One line per component, in component-name order:
// "Component: <name>\tVersion: <hash>\n".
std::string versions_formatted();

} // namespace git_version
