/*
 * Checks the start window computed from a screen's rectangle: nine tenths of each side, adjusted
 * to limits, centred, with a flag for screens too narrow. The function takes a plain rectangle, so
 * no real screen of that size is needed.
 */
#include "bl_test_main.h"
#include "app/start_geometry.h"

class test_start_geometry : public QObject
{
    Q_OBJECT

private slots:
    void window_on_screen_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("expected");
        QTest::addColumn<bool>("corner");
        // 0.9 x 1280 = 1152, and the remaining 128 is halved to x = 64.
        QTest::newRow("1280x800 at 90 %") << QRect(0, 0, 1280, 800) << QRect(64, 40, 1152, 720) << false;
        // Raised to the minimum width, then limited to the screen less 20 x 50.
        QTest::newRow("1000x560 clamped") << QRect(0, 0, 1000, 560) << QRect(10, 25, 980, 510) << false;
        QTest::newRow("800 wide to the corner") << QRect(0, 0, 800, 600) << QRect(10, 30, 780, 540) << true;
        // The width is 979 - 20 = 959; the flag is set here but not at 1000.
        QTest::newRow("979 wide to the corner") << QRect(0, 0, 979, 700) << QRect(10, 35, 959, 630) << true;
        // The centred offset 64, 40 is added to the origin: 1920 + 64 = 1984, 100 + 40 = 140.
        QTest::newRow("second screen keeps its origin") << QRect(1920, 100, 1280, 800) << QRect(1984, 140, 1152, 720)
                                                        << false;
        // 0.9 x 2005 = 1804.5 and 0.9 x 1125 = 1012.5 round away from zero.
        QTest::newRow("halves round away from zero") << QRect(0, 0, 2005, 1125) << QRect(100, 56, 1805, 1013)
                                                     << false;
    }

    void window_on_screen()
    {
        QFETCH(QRect, screen);
        QFETCH(QRect, expected);
        QFETCH(bool, corner);
        const start_geometry start = start_geometry::for_screen(screen);
        QCOMPARE(start.geometry, expected);
        QCOMPARE(start.move_to_corner, corner);
    }
};

BL_TEST_MAIN(test_start_geometry)
#include "test_start_geometry.moc"
