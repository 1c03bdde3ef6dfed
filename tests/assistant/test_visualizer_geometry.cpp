/*
 * Checks the sizes the visualizer works out for its preview, thumbnails, category rows and
 * buttons, and samples pixels of pictures painted at such sizes. The sizes are compared as plain
 * numbers, with no widget involved. The painting checks hand in a small image, or none, and read
 * single pixels back.
 */
#include "bl_test_main.h"

#include "assistant/visualizer_geometry.h"
#include "assistant/visualizer_painting.h"

#include "vel/ui/palette.h"

#include <QPixmap>

class test_visualizer_geometry : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs previewBox once for each row here. The box keeps 3:2 and the tightest limit
    // decides: in "height bound" half of 800 - 150 is 325, and 325 * 3 / 2 = 487.5 comes out as
    // 487.
    void previewBox_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("content");
        QTest::addColumn<int>("chrome");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QSize>("box");
        QTest::newRow("height bound") << 600 << 800 << 150 << 1000 << QSize(487, 325);
        QTest::newRow("no screen: limit 360") << 2000 << 2000 << 0 << 0 << QSize(540, 360);
        QTest::newRow("screen limit") << 2000 << 2000 << 0 << 500 << QSize(315, 210);
        QTest::newRow("width bound") << 300 << 2000 << 0 << 2000 << QSize(300, 200);
        // The chrome exceeds the content, so the height left is negative; the box must still be 1
        // x 1, not empty.
        QTest::newRow("degenerate") << 1 << 1 << 500 << 0 << QSize(1, 1);
    }
    void previewBox()
    {
        QFETCH(int, available);
        QFETCH(int, content);
        QFETCH(int, chrome);
        QFETCH(int, screen);
        QFETCH(QSize, box);
        QCOMPARE(visualizer_geometry::previewBox(available, content, chrome, screen), box);
    }

    void rowsPanesAndButtons()
    {
        QCOMPARE(visualizer_geometry::cellCrop(QSize(160, 80), QSize(120, 80)), QRect(20, 0, 120, 80));
        QCOMPARE(visualizer_geometry::categoryPaneWidth(200, 15), 324);
        QCOMPARE(visualizer_geometry::categoryPaneWidth(100, 15), 270);
        QCOMPARE(visualizer_geometry::categoryIconTop(80), 16);
        QCOMPARE(visualizer_geometry::categoryIconTop(54), 3);
        // An icon 48 high is centred, (80 - 48) / 2 = 16, but a row lower than the icon keeps the
        // top margin of 3.
        QCOMPARE(visualizer_geometry::categoryIconTop(30), 3);
        QCOMPARE(visualizer_geometry::categoryRowHeight(14), 54);
        QCOMPARE(visualizer_geometry::categoryRowHeight(60), 66);
        QCOMPARE(visualizer_geometry::actionButtonWidth(50), 112);
        QCOMPARE(visualizer_geometry::actionButtonWidth(100), 124);
        QCOMPARE(visualizer_geometry::actionButtonWidth(130), 140);
        QCOMPARE(visualizer_geometry::brightenChannel(255), 255);
        QCOMPARE(visualizer_geometry::brightenChannel(106), 117);
    }

    // A 270 x 135 thumbnail in a 120 x 80 cell covers it and is cut at its
    // middle; hovering lays white at alpha 20 over it.
    void cellPresentation()
    {
        QImage thumb(270, 135, QImage::Format_ARGB32);
        thumb.fill(Qt::black);
        for (int y = 0; y < 135; ++y)
            for (int x = 0; x < 30; ++x)
                thumb.setPixelColor(x, y, Qt::red); // lies left of the cut
        // The :: is needed, since inside this class the plain name means the slot. The larger
        // scale, 80 / 135, gives 160 x 80, so 20 columns go on each side; the red band is then
        // under 18 wide and vanishes.
        const QPixmap plain = ::cellPresentation(QPixmap::fromImage(thumb), QSize(120, 80), false);
        QCOMPARE(plain.size(), QSize(120, 80));
        const QImage plainImage = plain.toImage();
        QCOMPARE(plainImage.pixelColor(0, 40), QColor(Qt::black));
        const QImage hovered = ::cellPresentation(QPixmap::fromImage(thumb), QSize(120, 80), true).toImage();
        QCOMPARE(hovered.pixelColor(60, 40).red(), 20);
    }

    void placeholderAndIcon()
    {
        const QImage placeholder = drawImagePlaceholder(QSize(0, -3)).toImage();
        QCOMPARE(placeholder.size(), QSize(1, 1));
        const QImage big = drawImagePlaceholder(QSize(540, 360)).toImage();
        QCOMPARE(big.pixelColor(0, 0), QColor(ui_color::panel));
        // Either point may lie in a gap of the drawing, so one differing from the background is
        // enough.
        QVERIFY(big.pixelColor(270, 180) != QColor(ui_color::panel) || big.pixelColor(227, 180) != QColor(ui_color::panel));
        const QPixmap icon = renderCategoryIcon(QPixmap(), QSize(72, 48));
        QCOMPARE(icon.size(), QSize(72, 48));
        QCOMPARE(icon.toImage().pixelColor(36, 24), QColor(ui_color::field));
    }
};

BL_TEST_MAIN(test_visualizer_geometry)
#include "test_visualizer_geometry.moc"
