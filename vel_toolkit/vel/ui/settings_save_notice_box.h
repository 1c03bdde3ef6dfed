#pragma once

namespace vel {

// Makes settings_save_notice tell the user in a warning box over the active
// window. Called once at start-up.
void install_settings_save_notice_box();

} // namespace vel
