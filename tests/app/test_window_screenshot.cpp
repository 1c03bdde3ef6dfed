#include "bl_test_main.h"
#include "window_fixture.h"
#include "x11_root_property.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/native_button_combobox.h"

#include <QDir>
#include <QScreen>

class test_window_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void whole_window()
    {
        auto window = bl::test::make_main_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Past the deferred start-up steps, so the view has its final look.
        QTest::qWait(400);

        const QImage shot = bl::test::save_window_screenshot(*window, QStringLiteral("main_window"));
        QVERIFY(!shot.isNull());

        // The dark theme: most pixels are dark, and some text stands out.
        qint64 dark = 0, bright = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                const double l = 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue();
                dark += l < 80;
                bright += l > 140;
            }
        const qint64 all = qint64(shot.width()) * shot.height();
        QVERIFY2(dark > all * 8 / 10, qPrintable(QString::number(double(dark) / all)));
        QVERIFY(bright > all / 1000);
    }
};

// On a private Xvfb server when one starts, so that the picture is what a screen shows; offscreen otherwise.
int main(int argc, char** argv)
{
    bl::test::prepare_environment();
    x11_test_server server;
    if (!server.display().isEmpty()) {
        qputenv("DISPLAY", server.display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    test_window_screenshot tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_window_screenshot.moc"
