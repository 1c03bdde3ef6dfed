#pragma once

#include "application.h"

class MainWindow;

// The program's start, shared by main and the journey tests, so that both run the same steps.
// Names and the log's message handler: before the application object is made.
void prepare_program();
// Style, translations, the log window, ExifTool, then the account start-up, which opens the main
// window once the session is ready (at once for a signed-in profile, after the sign-in dialog else).
void start_program(vel::application<MainWindow>& app);
