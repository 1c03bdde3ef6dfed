/*
 * Checks the premultiplied display copy against QImage::convertToFormat. One test converts chosen
 * regions into a prefilled buffer and looks at each pixel inside and outside them; the other lets
 * the banded version set up an empty image itself.
 */
#include "bl_test_main.h"

#include "app/display_premultiplied.h"

#include <QImage>
#include <QTest>

// The view paints the premultiplied copy of its display image: it must hold
// what Qt's own conversion gives, within the region asked for and nowhere else.
class test_display_premultiplied : public QObject
{
    Q_OBJECT

private slots:
    void region_matches_qt_conversion_data()
    {
        QTest::addColumn<QRect>("region");
        QTest::newRow("whole image") << QRect(0, 0, 256, 48);
        QTest::newRow("band of rows") << QRect(0, 10, 256, 7);
        QTest::newRow("tile inside") << QRect(17, 3, 100, 30);
        // Only 56 by 8 pixels of this region lie on the 256 by 48 image; the rest must be cut off
        // before anything is written.
        QTest::newRow("reaching past the edge") << QRect(200, 40, 100, 100);
    }

    void region_matches_qt_conversion()
    {
        QFETCH(QRect, region);
        // Every alpha, with colour values that round both ways.
        QImage display(256, 48, QImage::Format_ARGB32);
        // Alpha equals x, which is why the image is 256 wide. At x = 128, y = 10 red is 138 and
        // green 77; times 128/255 they become 69.3 and 38.7, so one rounds down to 69 and the
        // other up to 39.
        for (int y = 0; y < display.height(); ++y)
            for (int x = 0; x < display.width(); ++x)
                display.setPixel(x, y, qRgba((x * 37 + y) % 256, 255 - (x + y * 5) % 256, (y * 53) % 256, x));
        const QImage expected = display.convertToFormat(QImage::Format_ARGB32_Premultiplied);

        // No premultiplied pixel can have this value, because its red (0x34) is larger than its
        // alpha (0x12). A skipped pixel therefore cannot pass as a converted one.
        const QRgb untouched = 0x12345678u;
        QImage copy(display.size(), QImage::Format_ARGB32_Premultiplied);
        copy.fill(untouched);
        premultiply_rows(display, copy.bits(), copy.bytesPerLine(), region);
        for (int y = 0; y < display.height(); ++y)
            for (int x = 0; x < display.width(); ++x) {
                const QRgb want = region.contains(x, y) ? expected.pixel(x, y) : untouched;
                if (reinterpret_cast<const QRgb*>(copy.constScanLine(y))[x] != want)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
            }
    }

    void whole_copy_takes_size_and_ratio()
    {
        QImage display(300, 7, QImage::Format_ARGB32);
        display.fill(qRgba(200, 100, 50, 128));
        display.setDevicePixelRatio(2);
        QImage copy;
        premultiply_in_bands(display, copy);
        // size() counts device pixels, so the ratio of 2 leaves it at 300 by 7.
        QCOMPARE(copy.size(), display.size());
        QCOMPARE(copy.devicePixelRatio(), 2.0);
        QCOMPARE(copy, display.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
};

BL_TEST_GUILESS_MAIN(test_display_premultiplied)
#include "test_display_premultiplied.moc"
