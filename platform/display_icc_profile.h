#pragma once

#include <QByteArray>

namespace platform {

// The ICC profile bytes of the main display, empty when it has none.
// An override file wins: the environment variable BL_DISPLAY_ICC_PROFILE, else
// the setting "display_icc_profile_file". Otherwise, when the program runs on
// X11, the root window's "_ICC_PROFILE" property (the colour-management
// convention there) is read over the application's X connection.
class display_icc_profile
{
public:
    static QByteArray primary_display_bytes();

    static constexpr const char* environment_variable = "BL_DISPLAY_ICC_PROFILE";
    static constexpr const char* settings_key = "display_icc_profile_file";

private:
    static QByteArray override_bytes(bool* has_override);
    static QByteArray x11_root_window_bytes();
};

} // namespace platform
