#pragma once

#include <QImage>
#include <QList>
#include <QString>

class QWidget;

// Screenshots of this folder's widgets: the theme's font and dark palette, and
// one picture of a set of top-level windows as the screen shows them.
namespace screenshot {

void applyTheme();
QImage pictureOf(const QList<QWidget*>& windows);
// Saves under <build>/screenshots/<name>_<platform>.png and returns the path.
QString save(const QImage& image, const QString& name);
// Share of pixels darker than mid grey, and of light (text) pixels.
double darkShare(const QImage& image);
double brightShare(const QImage& image);

} // namespace screenshot

// Like BL_TEST_MAIN, on a private Xvfb server when one starts.
#define BL_SCREENSHOT_TEST_MAIN(TestObject)                                                        \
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
