#pragma once

// The entry point of a journey test: its process prepared as the program's (profile, session bus,
// keyring), then the program's own application object.

#include "journey_process.h"

#include "app/application.h"
#include "app/main_window.h"

#include <QTest>

#define BL_JOURNEY_MAIN(TestObject)                                                                          \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        journey::prepare_process(argc, argv);                                                                \
        vel::application<MainWindow> app(argc, argv);                                                        \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                             \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
