#pragma once

#include <mutex>

namespace vel {

// install true: every Qt message goes to the console with its level prefix ("Warning: " ...);
// false restores Qt's default handler. with_location appends file, line and function to each line.
// Qt's network debug categories stay off either way.
void install_qt_message_handler(bool install, bool with_location);

// Serialises whole console lines of the handler across threads.
std::mutex& console_mutex();

} // namespace vel
