#pragma once

#include <QPointer>

class MainWindow;

namespace journey {

// The program's real start (the same steps as main) in this process; returns the main window once
// it is shown and signed in (its token count is on screen), null when that did not happen in time.
MainWindow* start_program();
// The window the start-up opened, while it lives.
MainWindow* main_window();
// Ends the program as a user does: the window is closed, the event loop runs out and the
// application's quit handlers run. False when the window would not close.
bool end_program();

} // namespace journey
