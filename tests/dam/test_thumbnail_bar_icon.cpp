/*
 * Checks the small icon widget of the thumbnail bar: its size, the scaled image it keeps between
 * paints, and the light band it shows while busy. The source images are written to a temporary
 * folder, so their sizes and grey value are known. The widgets have to be shown and exposed first,
 * because the scaled image is awaited after that.
 */
#include "bl_test_main.h"
#include "dam/thumbnail_bar_icon.h"

#include <QTemporaryDir>
#include <QTest>

// Runs at a device pixel ratio of 2, as on a high-density screen.
class test_thumbnail_bar_icon : public QObject
{
    Q_OBJECT

private slots:
    void fits_and_scales_once_per_ratio();
    void missing_image_paints_nothing();
    void busy_band_sweeps_over_the_icon();
};

namespace {

QString write_icon(const QTemporaryDir& dir, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(200, 200, 200));
    const QString path = dir.filePath(QString("icon_%1x%2.png").arg(w).arg(h));
    image.save(path);
    return path;
}

} // namespace

void test_thumbnail_bar_icon::fits_and_scales_once_per_ratio()
{
    QTemporaryDir dir;
    thumbnail_bar_icon icon(write_icon(dir, 40, 30), nullptr, true);
    // The longer side becomes 18 and the other follows: 18 * 30 / 40 = 13.5, rounded to 14.
    QCOMPARE(icon.size(), QSize(18, 14));
    icon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&icon));
    QTRY_VERIFY(!icon.scaled_image().isNull());
    // Twice the exact 18 x 13.5, not twice the rounded widget size, which would give a height of
    // 28.
    QCOMPARE(icon.scaled_image().size(), QSize(36, 27));
    QCOMPARE(icon.scaled_image().devicePixelRatio(), 2.0);
    const qint64 key = icon.scaled_image().cacheKey();
    icon.repaint();
    // The key changes when an image is replaced or altered, so an equal key means the repaint
    // reused the scaled image.
    QCOMPARE(icon.scaled_image().cacheKey(), key);
    // Tinted with the icon colour: grey 200 times (130, 140, 130) / 255.
    const QColor pixel = icon.scaled_image().pixelColor(18, 13);
    // 200 * 140 / 255 is 109.8, so 110.
    QCOMPARE(pixel.green(), qRound(200 * 140 / 255.0));

    thumbnail_bar_icon tall(write_icon(dir, 29, 40), nullptr, false);
    // 18 * 29 / 40 = 13.05, rounded to 13.
    QCOMPARE(tall.size(), QSize(13, 18));
}

void test_thumbnail_bar_icon::missing_image_paints_nothing()
{
    thumbnail_bar_icon icon(":/images/no_such_icon.png", nullptr, false);
    // Without an image there is no aspect to follow, so the widget keeps the full square.
    QCOMPARE(icon.size(), QSize(18, 18));
    icon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&icon));
    icon.repaint();
    QVERIFY(icon.scaled_image().isNull());
}

void test_thumbnail_bar_icon::busy_band_sweeps_over_the_icon()
{
    QTemporaryDir dir;
    thumbnail_bar_icon icon(write_icon(dir, 40, 30), nullptr, false);
    icon.show();
    QVERIFY(QTest::qWaitForWindowExposed(&icon));
    QTRY_VERIFY(!icon.scaled_image().isNull());
    icon.set_busy(true);
    // The band lands on some pixels of the icon, lighter than the icon itself.
    QTRY_VERIFY([&] {
        const QImage frame = icon.busy_frame();
        for (int x = 0; x < frame.width(); ++x)
            if (qGray(frame.pixel(x, frame.height() / 2)) > 215)
                return true;
        return false;
    }());
    QCOMPARE(icon.busy_frame().devicePixelRatio(), 2.0);
    icon.set_busy(false);
    QVERIFY(!icon.is_busy());
}

int main(int argc, char** argv)
{
    bl::test::prepare_environment();
    // Qt reads this variable while the application object is built, so it has to be set before
    // that.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    test_thumbnail_bar_icon tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_thumbnail_bar_icon.moc"
