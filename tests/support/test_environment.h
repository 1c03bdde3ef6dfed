#pragma once

#include <QString>

namespace bl::test {

// Points HOME and the XDG folders at a fresh temporary folder and turns on
// QStandardPaths' test mode, so no test reads or writes a user's files.
// Call before the application object is made.
void prepare_environment();

// The temporary home made by prepare_environment().
QString temporary_home();

// Source and build trees, for tests that read committed fixtures.
QString source_dir();
QString binary_dir();

} // namespace bl::test
