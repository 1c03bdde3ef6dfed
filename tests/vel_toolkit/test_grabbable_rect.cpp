/*
 * Checks how a rectangle drawn over an image reacts to the mouse: which edge is hovered, what a
 * press grabs, where a drag stops and what a release ends. Each test builds a real image area at a
 * chosen zoom, turns image positions into mouse events and hands these straight to the rectangle's
 * handlers. A press decides what is held, later moves act on that, and a release clears it. The
 * results are read from the rectangle's public fields and the area's cursor.
 */
#include "bl_test_main.h"

#include "vel/ui/grabbable_rect.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QMouseEvent>
#include <QtTest>

namespace {

// An image area showing a transparent canvas of the given size, at a given zoom.
struct area_fixture
{
    area_fixture(int image_size, float zoom) : image_rect(0, 0, image_size, image_size)
    {
        QImage canvas(image_size, image_size, QImage::Format_ARGB32);
        canvas.fill(0u);
        area.canvas = vel::image_unified<vel::image_crossbreed>(canvas);
        area.resize(800, 600);
        area.show();
        area.view->set_image(&area.canvas, false);
        // The scene is limited to the image, then zoomed and centred. This order matters because
        // the centre is found with the zoom already applied.
        area.view->view->setSceneRect(QRectF(image_rect));
        area.view->set_zoom_level(zoom);
        area.view->view->centerOn(image_size / 2.0, image_size / 2.0);
        // Pending resize and layout events are handled now, so the mapping between image and
        // viewport no longer shifts once a test starts to use it.
        QApplication::processEvents();
    }

    // A mouse event over the given scene point, in the view's viewport coordinates.
    QMouseEvent event(QEvent::Type type, QPoint scene_point, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // The event goes directly to a handler and not through the window system, so points
        // outside the visible part work as well. At zoom 1 the 800 by 600 area cannot show the
        // whole 1000-pixel image, and some rows go beyond even that.
        const QPointF pos = area.view->view->mapFromScene(QPointF(scene_point));
        return QMouseEvent(type, pos, area.view->view->viewport()->mapToGlobal(pos), button, buttons, {});
    }

    void press(vel::grabbable_rect& r, QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent e = event(QEvent::MouseButtonPress, p, button, button);
        r.handle_press(&area, &e, image_rect);
    }
    void drag(vel::grabbable_rect& r, QPoint p, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        // Qt reports a move with no button of its own; the buttons held down come separately.
        // Passing none there turns the drag into plain hovering.
        QMouseEvent e = event(QEvent::MouseMove, p, Qt::NoButton, buttons);
        r.handle_move(&area, &e, image_rect, 0);
    }
    void release(vel::grabbable_rect& r, QPoint p, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent e = event(QEvent::MouseButtonRelease, p, button, Qt::NoButton);
        r.handle_release(&e);
    }

    vel::widget_image_area area{nullptr, true, false, true};
    QRect image_rect;
};

// Pixel rectangle (100, 100) to (599, 599).
vel::grabbable_rect pixel_frame()
{
    vel::grabbable_rect r;
    r.rect = r.last_valid = QRectF(100, 100, 500, 500);
    return r;
}

QString hover_flags(const vel::grabbable_rect& r)
{
    // The names are always joined in this order, and the expected texts in the table rely on it,
    // as in "left top" or "right top".
    QStringList flags;
    if (r.hover_left)
        flags << "left";
    if (r.hover_right)
        flags << "right";
    if (r.hover_top)
        flags << "top";
    if (r.hover_bottom)
        flags << "bottom";
    if (r.hover_inside)
        flags << "inside";
    return flags.join(' ');
}

} // namespace

class test_grabbable_rect : public QObject
{
    Q_OBJECT

private slots:
    void edge_zones_are_ten_screen_pixels_data();
    void edge_zones_are_ten_screen_pixels();
    void dragging_stays_inside_the_image_data();
    void dragging_stays_inside_the_image();
    void relative_rect_snaps_to_the_pixel_grid_data();
    void relative_rect_snaps_to_the_pixel_grid();
    void only_the_left_button_grabs_and_release_lets_go();
};

void test_grabbable_rect::edge_zones_are_ten_screen_pixels_data()
{
    QTest::addColumn<float>("zoom");
    QTest::addColumn<QPoint>("mouse");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("cursor");
    // The zone is not symmetric. Outside, it reaches 10 pixels, so 90 counts and 89 does not;
    // inside, it ends after 4, so 104 counts and 105 does not. The last pixel on the right is 599,
    // which makes 609 the outermost hit there.
    QTest::newRow("zoom 1, 10 px left of the edge") << 1.0f << QPoint(90, 350) << "left" << int(Qt::SizeHorCursor);
    QTest::newRow("zoom 1, 11 px left of the edge") << 1.0f << QPoint(89, 350) << "" << int(Qt::OpenHandCursor);
    // Edge and inside can be set together; the edge then decides the cursor.
    QTest::newRow("zoom 1, 4 px inside") << 1.0f << QPoint(104, 350) << "left inside" << int(Qt::SizeHorCursor);
    QTest::newRow("zoom 1, 5 px inside") << 1.0f << QPoint(105, 350) << "inside" << int(Qt::SizeAllCursor);
    QTest::newRow("zoom 1, right edge outside") << 1.0f << QPoint(609, 350) << "right" << int(Qt::SizeHorCursor);
    QTest::newRow("zoom 1, bottom edge") << 1.0f << QPoint(350, 602) << "bottom" << int(Qt::SizeVerCursor);
    QTest::newRow("zoom 1, top-left corner") << 1.0f << QPoint(95, 95) << "left top" << int(Qt::SizeFDiagCursor);
    QTest::newRow("zoom 1, top-right corner") << 1.0f << QPoint(605, 95) << "right top" << int(Qt::SizeBDiagCursor);
    // The zone is measured on the screen, so at zoom 2 its 10 pixels cover only 5 image pixels: 95
    // still counts and 94 no longer does.
    QTest::newRow("zoom 2, 5 px left of the edge") << 2.0f << QPoint(95, 350) << "left" << int(Qt::SizeHorCursor);
    QTest::newRow("zoom 2, 6 px left of the edge") << 2.0f << QPoint(94, 350) << "" << int(Qt::OpenHandCursor);
}

void test_grabbable_rect::edge_zones_are_ten_screen_pixels()
{
    QFETCH(float, zoom);
    QFETCH(QPoint, mouse);
    QFETCH(QString, flags);
    QFETCH(int, cursor);
    area_fixture fixture(1000, zoom);
    vel::grabbable_rect r = pixel_frame();

    // This move holds no button, so it can only set the hover flags and the cursor. The press then
    // follows at the same point.
    fixture.drag(r, mouse, Qt::NoButton);
    QCOMPARE(hover_flags(r), flags);
    QCOMPARE(int(fixture.area.cursor().shape()), cursor);

    fixture.press(r, mouse);
    QCOMPARE(r.drag_left, flags.contains("left"));
    // The whole rectangle moves only when no edge is near: "left inside" grabs the edge, "inside"
    // alone grabs the rectangle.
    QCOMPARE(r.drag_move, flags == "inside");
}

void test_grabbable_rect::dragging_stays_inside_the_image_data()
{
    QTest::addColumn<QPoint>("grab");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRectF>("expected");
    // The right border stays at 600 while the left one is dragged and stops at 598, two pixels
    // wide. Dragging the corner goes one further, to 599, and leaves a single pixel.
    QTest::newRow("left edge stops a pixel before the right edge")
        << QPoint(100, 350) << QPoint(900, 350) << QRectF(598, 100, 2, 500);
    QTest::newRow("top-left corner reaches the bottom-right pixel")
        << QPoint(100, 100) << QPoint(990, 990) << QRectF(599, 599, 1, 1);
    QTest::newRow("right edge stops at the image border")
        << QPoint(599, 350) << QPoint(1200, 350) << QRectF(100, 100, 900, 500);
    QTest::newRow("top edge stops at the image border") << QPoint(350, 100) << QPoint(350, -50)
                                                         << QRectF(100, 0, 500, 600);
    // The move by (600, 650) would put the corner at (700, 750). The image has 1000 pixels and the
    // rectangle 500, so both coordinates stop at 500.
    QTest::newRow("moved against the bottom-right border keeps its size")
        << QPoint(300, 300) << QPoint(900, 950) << QRectF(500, 500, 500, 500);
    QTest::newRow("moved against the top-left border keeps its size")
        << QPoint(300, 300) << QPoint(150, 120) << QRectF(0, 0, 500, 500);
    QTest::newRow("moved freely") << QPoint(300, 300) << QPoint(310, 290) << QRectF(110, 90, 500, 500);
}

void test_grabbable_rect::dragging_stays_inside_the_image()
{
    QFETCH(QPoint, grab);
    QFETCH(QPoint, to);
    QFETCH(QRectF, expected);
    area_fixture fixture(1000, 1.0f);
    vel::grabbable_rect r = pixel_frame();

    fixture.press(r, grab);
    // The drag takes two moves, as the end result must not depend on the stops in between. In the
    // first row the left edge passes through 500 on its way.
    fixture.drag(r, (grab + to) / 2);
    fixture.drag(r, to);

    QCOMPARE(r.rect, expected);
    QCOMPARE(r.last_valid, expected);
}

void test_grabbable_rect::relative_rect_snaps_to_the_pixel_grid_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QRectF>("expected");
    QTest::newRow("1000 px") << 1000 << QRectF(0.1, 0.1, 0.5, 0.5);
    // The borders land on whole pixels: 0.1 * 999 is 99.9 and becomes 100, 0.6 * 999 is 599.4 and
    // becomes 599, which leaves a width of 499. At 1000 pixels the borders are already whole, so
    // nothing changes.
    QTest::newRow("999 px") << 999 << QRectF(100.0 / 999, 100.0 / 999, 499.0 / 999, 499.0 / 999);
}

void test_grabbable_rect::relative_rect_snaps_to_the_pixel_grid()
{
    QFETCH(int, size);
    QFETCH(QRectF, expected);
    area_fixture fixture(size, 1.0f);
    vel::grabbable_rect r;
    r.relative = true;
    r.rect = r.last_valid = QRectF(0.1, 0.1, 0.5, 0.5);

    fixture.press(r, QPoint(900, 900));
    // Nothing is grabbed out here, so the change checked below comes from snapping alone and not
    // from a drag.
    QVERIFY(!r.drag_left && !r.drag_right && !r.drag_top && !r.drag_bottom && !r.drag_move);
    fixture.drag(r, QPoint(850, 800));

    QCOMPARE(r.rect.x(), expected.x());
    QCOMPARE(r.rect.y(), expected.y());
    QCOMPARE(r.rect.width(), expected.width());
    QCOMPARE(r.rect.height(), expected.height());
}

void test_grabbable_rect::only_the_left_button_grabs_and_release_lets_go()
{
    area_fixture fixture(1000, 1.0f);
    vel::grabbable_rect r = pixel_frame();

    fixture.press(r, QPoint(100, 350), Qt::RightButton);
    QVERIFY(r.hover_left);
    QVERIFY(!r.drag_left);

    fixture.press(r, QPoint(300, 300));
    QVERIFY(r.drag_move);
    // The offset runs from the pressed point to the top-left corner: 100 - 300 = -200 on both
    // axes. It keeps the rectangle from jumping to the pointer when it is moved.
    QCOMPARE(r.grab_offset, QPoint(-200, -200));
    fixture.release(r, QPoint(300, 300), Qt::RightButton);
    // Letting go of another button does not end a drag made with the left one.
    QVERIFY(r.drag_move);

    fixture.release(r, QPoint(300, 300));
    QVERIFY(!r.drag_move);
    QCOMPARE(r.grab_offset, QPoint(0, 0));
    QVERIFY(r.hover_inside);
    // The left button is reported as held here, yet the rectangle stays put: what counts is what a
    // press has grabbed, not the state of the buttons.
    fixture.drag(r, QPoint(400, 400));
    QCOMPARE(r.rect, QRectF(100, 100, 500, 500));
}

BL_TEST_MAIN(test_grabbable_rect)
#include "test_grabbable_rect.moc"
