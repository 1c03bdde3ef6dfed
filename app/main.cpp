/*
 * Runs prepare_program before the application object exists, and start_program before the event
 * loop.
 */
#include "application.h"
#include "main_window.h"
#include "program_start.h"

int main(int argc, char** argv)
{
    prepare_program();
    vel::application<MainWindow> app(argc, argv);
    start_program(app);
    return QApplication::exec();
}
