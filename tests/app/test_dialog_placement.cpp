/*
 * Checks where a dialog is put next to a box so that it stays on the screen. Expected points
 * follow from a gap of 10 to the box and to the screen edges.
 */
#include "bl_test_main.h"
#include "app/dialog_placement.h"

class test_dialog_placement : public QObject
{
    Q_OBJECT

private slots:
    void beside_box_data()
    {
        QTest::addColumn<QRect>("box");
        QTest::addColumn<QSize>("dialog");
        QTest::addColumn<QPoint>("expected");
        // Screen 800 x 600 at (0, 0): right edge 799, bottom edge 599; the box is 100 high.
        QTest::newRow("below") << QRect(100, 100, 400, 100) << QSize(300, 200) << QPoint(100, 210);
        // Below, the dialog would start at 410 and end at 610, past 599, so it goes to 300 - 200 -
        // 10 = 90.
        QTest::newRow("above when the bottom is passed") << QRect(100, 300, 400, 100) << QSize(300, 200)
                                                         << QPoint(100, 90);
        QTest::newRow("fits exactly below") << QRect(100, 289, 400, 100) << QSize(300, 200) << QPoint(100, 399);
        // The left edge is 799 - 300 - 10 = 489. Above the box the top would be -460, so it is
        // clamped to 10.
        QTest::newRow("pulled left, top clamped") << QRect(600, 50, 150, 100) << QSize(300, 500) << QPoint(489, 10);
        QTest::newRow("wider than the screen") << QRect(50, 10, 150, 20) << QSize(900, 100) << QPoint(10, 40);
    }
    void beside_box()
    {
        QFETCH(QRect, box);
        QFETCH(QSize, dialog);
        QFETCH(QPoint, expected);
        QCOMPARE(dialog_placement::beside_box(box, dialog, QRect(0, 0, 800, 600)), expected);
    }

    void screen_with_an_origin()
    {
        // A second screen: its edges, not (0, 0), bound the dialog.
        const QRect screen(1000, 200, 800, 600);
        QCOMPARE(dialog_placement::beside_box(QRect(1100, 300, 400, 100), QSize(300, 200), screen), QPoint(1100, 410));
        // Neither side has room for a height of 600, so the top is clamped to the screen's 200
        // plus 10.
        QCOMPARE(dialog_placement::beside_box(QRect(1100, 250, 400, 100), QSize(300, 600), screen), QPoint(1100, 210));
    }
};

BL_TEST_MAIN(test_dialog_placement)
#include "test_dialog_placement.moc"
