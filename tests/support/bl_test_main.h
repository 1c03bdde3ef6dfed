/*
 * Gives a test program its main function: build the application object, then one TestObject on the
 * stack, run it through QTest::qExec and return the result as exit code, which is 0 when nothing
 * failed. The two macros differ in the application class, and so in whether the test may use
 * widgets.
 */
#pragma once

// Test entry points: like QTEST_MAIN / QTEST_GUILESS_MAIN, with the sandboxed
// environment of test_environment.h set up before the application object.

#include "test_environment.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>

// Rendering at 96 dpi keeps font sizes and layouts the same whatever screen the test runs on. The
// source path macro lets QFINDTESTDATA search beside the test's source file.
#define BL_TEST_MAIN(TestObject)                                                                   \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        bl::test::prepare_environment();                                                           \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// Needs no dpi attribute, as no fonts are laid out. The test object is declared after app and so
// destroyed first, while the application still exists.
#define BL_TEST_GUILESS_MAIN(TestObject)                                                           \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        bl::test::prepare_environment();                                                           \
        QCoreApplication app(argc, argv);                                                          \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
