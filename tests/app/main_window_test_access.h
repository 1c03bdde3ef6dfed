#pragma once

#include "app/main_window.h"

// What a window test cannot reach through the window: the state of a whole program run.
struct main_window_test_access
{
    // As in a new run: the update notice shows again after "Ignore for now".
    static void forget_dismissed_update_notice() { MainWindow::update_notice_dismissed = false; }
};
