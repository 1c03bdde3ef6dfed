#pragma once

#include <QString>

namespace bl::test {

// Points HOME and the XDG folders at a fresh temporary folder and turns on
// QStandardPaths' test mode, so no test reads or writes a user's files.
// Call before the application object is made.
void prepare_environment();

// The temporary home made by prepare_environment().
QString temporary_home();

// Leaves the process no program to find (PATH names an empty folder of the temporary home,
// BROWSER unset), so the desktop can start no file manager or web browser. False when the
// folder could not be made.
bool hide_desktop_programs();

// Source and build trees, for tests that read committed fixtures.
QString source_dir();
QString binary_dir();

} // namespace bl::test
