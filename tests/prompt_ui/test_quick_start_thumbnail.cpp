/*
 * Checks how a picture of any shape becomes the 800 x 450 image of a quick start card.
 * coverGeometry gives the size a picture must be scaled to so that it covers the card, and the
 * offset of the centred cut. encodeDataUrl does the whole job and returns a data URL, which the
 * tests decode again to look at size, format and pixels. Sources are drawn so that a wrong cut
 * changes the pixels that are read back.
 */
#include "bl_test_main.h"

#include "prompt_ui/quick_start_thumbnail.h"
#include "quick_start_cards.h"

#include "vel/image/image_unified_crossbreed.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/image/policy_get_safe.h"

#include <QImage>

#include <cstring>

namespace {

// Splits at the first comma: "data:image/png;base64,AAAA" gives the part before it as format and
// decodes the rest. QImage recognises the image type from the bytes, so the format text has to be
// checked separately.
QImage decode(const QString& url, QByteArray* format = nullptr)
{
    const qsizetype comma = url.indexOf(',');
    if (format)
        *format = url.left(comma).toLatin1();
    return QImage::fromData(QByteArray::fromBase64(url.mid(comma + 1).toLatin1()));
}

} // namespace

class test_quick_start_thumbnail : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls the function with the _data suffix first and then runs the slot of the same name
    // once for each row.
    void cover_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("covered");
        QTest::addColumn<QPoint>("offset");
        QTest::newRow("1600x900") << QSize(1600, 900) << QSize(800, 450) << QPoint(0, 0);
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(800, 450) << QPoint(0, 0);
        QTest::newRow("800x450") << QSize(800, 450) << QSize(800, 450) << QPoint(0, 0);
        // The larger of 800 / width and 450 / height decides the scale, and the offset is half of
        // what sticks out. Here 800 / 1024 wins, which gives 800 x 800 and (800 - 450) / 2 = 175.
        QTest::newRow("square") << QSize(1024, 1024) << QSize(800, 800) << QPoint(0, 175);
        // 800 * 800 / 450 is 1422.2 and is rounded up to 1423; the offset 973 / 2 is rounded down
        // to 486.
        QTest::newRow("portrait") << QSize(450, 800) << QSize(800, 1423) << QPoint(0, 486);
        QTest::newRow("wide") << QSize(4000, 1000) << QSize(1800, 450) << QPoint(500, 0);
        // Small pictures are enlarged: 450 / 50 = 9 beats 800 / 100 = 8, so the width becomes 900
        // and 50 columns fall off on either side.
        QTest::newRow("small") << QSize(100, 50) << QSize(900, 450) << QPoint(50, 0);
    }
    void cover()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, covered);
        QFETCH(QPoint, offset);
        const auto g = quick_start_thumbnail::coverGeometry(source);
        QCOMPARE(g.size, covered);
        QCOMPARE(g.offset, offset);
    }

    // A tall picture whose rows grow lighter: the cut comes from its middle.
    void cutsTheCentre()
    {
        // Grey runs from 0 in row 0 to 255 in row 799, so a grey value read from the result tells
        // which source row it came from.
        QImage tall(450, 800, QImage::Format_RGB32);
        for (int y = 0; y < tall.height(); ++y)
            for (int x = 0; x < tall.width(); ++x)
                tall.setPixel(x, y, qRgb(y * 255 / 799, y * 255 / 799, y * 255 / 799));
        QString url;
        QVERIFY(quick_start_thumbnail::encodeDataUrl(tall, &url, nullptr));
        const QImage out = decode(url);
        QCOMPARE(out.size(), QSize(800, 450));
        // Output row 0 is covered row 486, source row 486 * 800 / 1423 = 273.
        QVERIFY(qAbs(qGray(out.pixel(400, 0)) - 273 * 255 / 799) <= 4);
        // The last row is covered row 935, source row 525, grey 167, while the first row expects
        // 87. The tolerance of 4 leaves room for scaling and for JPEG, which an RGB32 source is
        // encoded to.
        QVERIFY(qAbs(qGray(out.pixel(400, 449)) - (486 + 449) * 800 / 1423 * 255 / 799) <= 4);
    }

    // Cutting the shown part first gives the card the pixels it had when the
    // whole picture was scaled to cover it and then cut, wherever the cut
    // falls on whole source pixels (PNG, so the comparison is exact).
    void ordinarySizesKeepTheirPixels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1600x900") << QSize(1600, 900);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("800x450") << QSize(800, 450);
        // The cut starts at covered row 175, which is source row 175 * 1024 / 800 = 224, and its
        // 450 rows are 576 source rows: both whole numbers.
        QTest::newRow("square") << QSize(1024, 1024);
        QTest::newRow("4:3") << QSize(1600, 1200);
        QTest::newRow("small") << QSize(160, 90);
    }
    void ordinarySizesKeepTheirPixels()
    {
        QFETCH(QSize, size);
        // ARGB32 is what selects PNG, and with it an exact comparison.
        QImage source(size, QImage::Format_ARGB32);
        // Red follows x, green follows y and blue their product, so a shift in either direction or
        // a change of scale alters the bytes.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                source.setPixel(x, y, qRgba(x * 255 / size.width(), y * 255 / size.height(), (x * y) & 255, 255));
        // The extra parentheses matter: without them this line would declare a function named
        // whole with a parameter named source.
        const vel::image_unified<vel::image_freeimage> whole((vel::image_unified<vel::image_crossbreed>(source)));
        const auto g = quick_start_thumbnail::coverGeometry(size);
        // At 800 x 450 the picture already has the covered size and is used without scaling.
        const vel::image_unified<vel::image_freeimage> covered =
            g.size == size ? whole : whole.scaled_bilinear(g.size.width(), g.size.height());
        // The cut lies inside the covered picture, since the offset is half the excess: for the
        // square, 175 + 450 = 625 of 800 rows.
        const auto cut = covered.copy<vel::image_unified<vel::image_freeimage>, vel::policy_get_safe>(
            g.offset.x(), g.offset.y(), 800, 450, vel::pixel_argb(0xFF000000u));
        const QImage before = QImage(cut.to_crossbreed()).convertToFormat(QImage::Format_ARGB32);
        QString url;
        QVERIFY(quick_start_thumbnail::encodeDataUrl(source, &url, nullptr));
        const QImage after = decode(url).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(after.size(), before.size());
        // Both images were converted to ARGB32, so a pixel is four bytes in the same order on
        // either side and whole rows can be compared at once.
        for (int y = 0; y < after.height(); ++y)
            QVERIFY2(std::memcmp(after.constScanLine(y), before.constScanLine(y), size_t(after.width()) * 4) == 0,
                     qPrintable(QStringLiteral("row %1").arg(y)));
    }

    // A thin picture is cut before it is scaled: fast, and its middle is what shows.
    void thinPicturesAreCutFirst_data()
    {
        // Scaling these first would need huge images: 3 x 768 would grow to 800 x 204800, 1 x 2000
        // to 800 x 1600000, and 5000 x 2 to 1125000 x 450.
        QTest::addColumn<QSize>("size");
        QTest::newRow("3 x 768") << QSize(3, 768);
        QTest::newRow("1 x 2000") << QSize(1, 2000);
        QTest::newRow("5000 x 2") << QSize(5000, 2);
    }
    void thinPicturesAreCutFirst()
    {
        QFETCH(QSize, size);
        const QImage source = pictureWithWhiteMiddle(size);
        QString url;
        QVERIFY(quick_start_thumbnail::encodeDataUrl(source, &url, nullptr));
        const QImage out = decode(url);
        QCOMPARE(out.size(), QSize(800, 450));
        // The centre of the card has to show the white middle of the source; 200 instead of 255
        // leaves room for blending with its surroundings.
        QVERIFY(qGray(out.pixel(400, 225)) > 200);
    }

    void encodingFollowsThePixelFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("prefix");
        // The pixel format decides, not the content: the image is filled with an opaque colour,
        // yet a format with an alpha channel still gives PNG.
        QTest::newRow("opaque ARGB32") << int(QImage::Format_ARGB32) << QByteArray("data:image/png;base64");
        QTest::newRow("RGB32") << int(QImage::Format_RGB32) << QByteArray("data:image/jpeg;base64");
        QTest::newRow("RGB888") << int(QImage::Format_RGB888) << QByteArray("data:image/jpeg;base64");
    }
    void encodingFollowsThePixelFormat()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, prefix);
        QImage image(320, 180, QImage::Format(format));
        image.fill(QColor(20, 120, 200));
        QString url;
        // On success the error text has to stay as the caller left it.
        QString error = "untouched";
        QVERIFY(quick_start_thumbnail::encodeDataUrl(image, &url, &error));
        QCOMPARE(error, QString("untouched"));
        QByteArray got;
        const QImage out = decode(url, &got);
        QCOMPARE(got, prefix);
        QCOMPARE(out.size(), QSize(800, 450));
        // JPEG is lossy, so the blue of 200 may be off by 3.
        QVERIFY(qAbs(qBlue(out.pixel(10, 10)) - 200) <= 3);
    }

    void failures()
    {
        // Starting from "old" shows that a failed call resets the output. isNull is stricter than
        // isEmpty: an empty but non-null string would not pass.
        QString url = "old";
        QString error;
        QVERIFY(!quick_start_thumbnail::encodeDataUrl(QImage(), &url, &error));
        QVERIFY(url.isNull());
        QCOMPARE(error, QString("input image is null"));
        url = "old";
        QVERIFY(!quick_start_thumbnail::encodeDataUrl(QImage(), &url, nullptr));
        QVERIFY(url.isNull());
        // The image is valid here, so the message can only be about the missing pointer; it also
        // replaces the text left by the first call.
        QVERIFY(!quick_start_thumbnail::encodeDataUrl(QImage(4, 4, QImage::Format_RGB32), nullptr, &error));
        QCOMPARE(error, QString("missing output pointer"));
    }
};

BL_TEST_MAIN(test_quick_start_thumbnail)
#include "test_quick_start_thumbnail.moc"
