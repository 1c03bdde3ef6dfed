#pragma once

#include "bl_test_main.h"
#include "x11_root_property.h"

#include <QImage>
#include <QList>
#include <QString>

class QWidget;

// Screenshots for review: the theme's font and dark palette, a picture of
// windows as the screen shows them, saved under <build>/screenshots.
namespace screenshot {

void applyTheme(int font_pixel_size = 13);
// On xcb the X server's picture of the frames; elsewhere the widgets' own.
QImage pictureOf(QWidget& window);
QImage pictureOf(const QList<QWidget*>& windows);
// Saves as <build>/screenshots/<name>_<platform>.png; the path, empty on failure.
QString save(const QImage& image, const QString& name);
// Share of pixels whose luminance lies below `below`, or above `above`.
double darkShare(const QImage& image, double below = 70);
double brightShare(const QImage& image, double above = 120);

} // namespace screenshot

// Like BL_TEST_MAIN, on a private Xvfb server when one starts (offscreen otherwise).
#define BL_SCREENSHOT_TEST_MAIN(TestObject)                                                        \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        bl::test::prepare_environment();                                                           \
        x11_test_server server;                                                                    \
        server.serve_the_application();                                                            \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
