#include "screenshot_support.h"
#include "window_fixture.h"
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
        QVERIFY2(screenshot::darkShare(shot, 80) > 0.8, qPrintable(QString::number(screenshot::darkShare(shot, 80))));
        QVERIFY(screenshot::brightShare(shot, 140) > 0.001);
    }
};

BL_SCREENSHOT_TEST_MAIN(test_window_screenshot)
#include "test_window_screenshot.moc"
