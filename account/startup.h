#pragma once

#include <QString>

#include <functional>

class QApplication;

namespace myvel {

class main_window;
class myvel_session;

// The account service's settings for one start.
struct service_environment
{
    QString base_url;
    int request_timeout_ms = 5000;
    QString settings_key_prefix;
};

// The production service; main passes a copy.
extern const service_environment default_production_environment;

// Settings key that points the account service elsewhere (a local run, tests).
inline constexpr const char* account_base_url_settings_key = "account_base_url";
// The environment with its base URL taken from that setting when it is set.
service_environment configured_environment(service_environment environment);

using window_factory = std::function<main_window*()>;
using pre_start_hook = std::function<void(myvel_session*)>;

// Translations, the account client and session; the application stays alive while no window is
// open; the session's ready builds, wires and shows the window once.
void setup(QApplication* application, const QString& lockup_image_path, const window_factory& factory,
           const service_environment& environment);

// setup, the hook, then the session's start: the sign-in dialog first, or ready at once.
void setup_and_start(QApplication* application, const QString& lockup_image_path, const window_factory& factory,
                     const service_environment& environment, const pre_start_hook& hook);

// The window the boot step built (null before it ran or once the window is gone).
main_window* booted_window();

} // namespace myvel
