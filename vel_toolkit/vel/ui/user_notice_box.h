#pragma once

namespace vel {

// Makes user_notice show its notices in the program's message boxes (a question with Yes and No).
// Called once at start-up.
void install_user_notice_box();

} // namespace vel
