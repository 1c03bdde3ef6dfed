#pragma once

#include <QString>

namespace journey {

// The process of one journey, before the application object is made: a fresh profile of its own
// under the build tree (HOME, XDG folders, runtime folder), a private session bus and keyring, as
// ./scripts/run gives the program, and then the program's own preparation. The journey's name is
// the executable's. Under a session bus of its own the process starts once more (it is replaced).
void prepare_process(int argc, char** argv);

// The profile folder and its parts.
QString profile_folder();
QString home_folder();
// A folder of pictures in the user's home that exists from the start, as a user's would.
QString pictures_folder();

// Set in the child processes that a journey starts on the same profile (the restart journey's
// sessions); they keep the profile, the bus and the keyring of their parent.
inline constexpr const char* child_variable = "BL_JOURNEY_CHILD";
bool is_child_process();

} // namespace journey
