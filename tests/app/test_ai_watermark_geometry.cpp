/*
 * Checks where a watermark label lands on an image and how large its preview in the chooser gets.
 * The data tables hold hand-computed rectangles and sizes, and the test functions compare the pure
 * geometry functions with them. No window is needed, hence the main without a GUI.
 */
#include "bl_test_main.h"

#include "app/ai_watermark_geometry.h"
#include "rect_close.h"

using namespace ai_watermark_geometry;

class test_ai_watermark_geometry : public QObject
{
    Q_OBJECT

private slots:
    void label_rect_data()
    {
        // Label width and margin follow from s, which is 1000 for a 1000 x 1000 image and 1500,
        // the mean of the sides, for 2000 x 1000. A long label takes 18 % of s and the margin 2 %.
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("corner");
        QTest::addColumn<QRectF>("rect");
        const QString generated = ":/ai_watermarks/LABEL_AI GENERATED_white.png";
        // s = 1000: width 180, margin 20, right edge at 980; the 3:1 label is 60 high
        QTest::newRow("generated, corner 1")
            << QSizeF(1000, 1000) << generated << 1 << QRectF(800, 920, 180, 60);
        // The short label takes 7 % of s: 70 wide, and 70 / 3 high because the label image is 3:1.
        QTest::newRow("short label") << QSizeF(1000, 1000) << ":/ai_watermarks/LABEL_AI_white.png" << 3
                                     << QRectF(20, 20, 70, 70.0 / 3);
        QTest::newRow("modified") << QSizeF(1000, 1000) << ":/ai_watermarks/LABEL_AI MODIFIED_black.png" << 3
                                  << QRectF(20, 20, 180, 60);
        // s = 1500: width 270, margin 30, height 90
        QTest::newRow("corner 0 top right")
            << QSizeF(2000, 1000) << generated << 0 << QRectF(1700, 30, 270, 90);
        QTest::newRow("corner 1 bottom right")
            << QSizeF(2000, 1000) << generated << 1 << QRectF(1700, 880, 270, 90);
        QTest::newRow("corner 2 bottom left")
            << QSizeF(2000, 1000) << generated << 2 << QRectF(30, 880, 270, 90);
        QTest::newRow("corner 3 top left") << QSizeF(2000, 1000) << generated << 3 << QRectF(30, 30, 270, 90);
        QTest::newRow("lower-case name is short")
            << QSizeF(1000, 1000) << "label_ai generated.png" << 3 << QRectF(20, 20, 70, 70.0 / 3);
    }
    void label_rect()
    {
        QFETCH(QSizeF, image);
        QFETCH(QString, path);
        QFETCH(int, corner);
        QFETCH(QRectF, rect);
        // The tolerance absorbs rounding in heights such as 70 / 3, which have no exact binary
        // form.
        const QRectF got = ai_watermark_rect(image, path, QSize(300, 100), corner);
        QVERIFY2(rect_close(got, rect, 1e-3), qPrintable(rect_text(got)));
    }

    void chooser_size_data()
    {
        QTest::addColumn<QSize>("label");
        QTest::addColumn<QSize>("shown");
        // The label is scaled to fit 320 x 60 with its proportions kept. 640 x 60 is halved by the
        // width limit; 200 x 100 is limited by the height and becomes 120 x 60.
        QTest::newRow("wider than 5.33:1") << QSize(640, 60) << QSize(320, 30);
        QTest::newRow("exactly 320:60") << QSize(320, 60) << QSize(320, 60);
        QTest::newRow("narrow") << QSize(200, 100) << QSize(120, 60);
        QTest::newRow("empty") << QSize() << QSize();
    }
    void chooser_size()
    {
        QFETCH(QSize, label);
        QFETCH(QSize, shown);
        QCOMPARE(chooser_image_size(label), shown);
    }
};

BL_TEST_GUILESS_MAIN(test_ai_watermark_geometry)
#include "test_ai_watermark_geometry.moc"
