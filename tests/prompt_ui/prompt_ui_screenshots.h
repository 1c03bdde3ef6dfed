#pragma once

#include "bl_test_main.h"
#include "x11_root_property.h"

#include <QImage>
#include <QString>

class QWidget;

// Screenshots of the prompt UI: the theme's font and canvas, one picture of a
// window as the screen shows it, saved under <build>/screenshots.
namespace prompt_ui_screenshots {

void applyTheme();
QImage pictureOf(QWidget& window);
QString save(const QImage& image, const QString& name);

} // namespace prompt_ui_screenshots

// Like BL_TEST_MAIN, on a private Xvfb server when one starts.
#define BL_PROMPT_UI_SCREENSHOT_MAIN(TestObject)                                                   \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        bl::test::prepare_environment();                                                           \
        x11_test_server server;                                                                    \
        if (!server.display().isEmpty()) {                                                         \
            qputenv("DISPLAY", server.display().toLocal8Bit());                                    \
            qputenv("QT_QPA_PLATFORM", "xcb");                                                     \
        }                                                                                          \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
