/*
 * Sends synthetic wheel, mouse and space-bar input to a zoomable image view and checks the
 * resulting transform, scroll position, hook calls and grabbed pixels. Tests that need a view
 * build a fresh shown viewer, set fields or hooks on its inner view, send events to the viewer and
 * read the result back. Two tests paint a scene item straight into an image, and the last three
 * attach a navigation view to the main one. Functions ending in _data supply rows that the
 * function of the same name reads with QFETCH. The space-bar flag is static and outlives a viewer,
 * so it is reset between tests.
 */
#include "bl_test_main.h"
#include "viewer_test_helpers.h"

#include "vel/ui/graphics_view.h"
#include "vel/ui/graphics_view_navigation.h"
#include "vel/ui/scene_image.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>

using bl::test::send_mouse;
using bl::test::send_wheel;
using bl::test::set_spacebar;
using bl::test::shown_viewer;

namespace {

// Five times the window in both directions, so at zoom 1 there is room to scroll on both axes. The
// scrolling, panning and centring tests depend on that room.
const QSize big_image(2000, 1500);
const QSize window(400, 300);

// Counts paints of a widget.
class paint_counter : public QObject
{
public:
    // Raised by eventFilter and read straight from the test.
    int paints = 0;
    // Returning false lets the paint event go on to the watched widget, so counting does not
    // change what is drawn.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

class test_graphics_view : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row. The flag is shared by all
    // views, so a row that leaves space held would otherwise stop the wheel from zooming in the
    // next one.
    void cleanup() { vel::graphics_view::spacebar_pressed() = false; }

    void wheel_scales_by_its_factor_data();
    void wheel_scales_by_its_factor();
    void zoom_stops_at_its_limits_data();
    void zoom_stops_at_its_limits();
    void scene_point_stays_under_the_cursor_data();
    void scene_point_stays_under_the_cursor();
    void wheel_without_zoom_still_reports_data();
    void wheel_without_zoom_still_reports();

    void space_pans_without_a_button_data();
    void space_pans_without_a_button();
    void move_hook_can_suppress_the_standard_handling_data();
    void move_hook_can_suppress_the_standard_handling();
    void click_is_a_release_near_the_press_data();
    void click_is_a_release_near_the_press();
    void right_button_is_reported_around_the_standard_handling();

    void paint_layers_background_overlay_scene_and_marks_data();
    void paint_layers_background_overlay_scene_and_marks();
    void scene_item_shows_its_image_or_a_unit_rect();
    void blank_scene_item_is_drawn_again_once_written();
    void premultiplied_copy_paints_alike_until_the_overlay_changes();

    void main_view_repaint_repaints_the_navigation();
    void navigation_centres_the_main_view();
    void navigation_frame_outlines_the_visible_area();
};

void test_graphics_view::wheel_scales_by_its_factor_data()
{
    // The rows follow factor = 1 + delta / 600: 120 gives 1.2, -120 gives 0.8 and -540 gives 0.1.
    // A delta of -600 would give 0, which would collapse the view, and 6000 would give 11; both
    // are expected to act as a single notch in their direction instead.
    QTest::addColumn<int>("delta");
    QTest::addColumn<float>("factor");
    QTest::newRow("one notch in") << 120 << 1.2f;
    QTest::newRow("one notch out") << -120 << 0.8f;
    QTest::newRow("huge in falls back to one notch") << 6000 << 1.2f;
    QTest::newRow("a full turn out falls back to one notch") << -600 << 0.8f;
    QTest::newRow("just above the lower bound") << -540 << 0.1f;
    QTest::newRow("no vertical movement") << 0 << 1.0f;
}

void test_graphics_view::wheel_scales_by_its_factor()
{
    QFETCH(int, delta);
    QFETCH(float, factor);
    shown_viewer viewer(window, big_image);
    // Starts at a value no row expects, so a hook that is not called fails the comparison.
    float reported = -1;
    viewer.widget->view->on_wheel = [&](float f) { reported = f; };
    QSignalSpy zoom_spy(viewer.widget->view, &vel::graphics_view::zoom_level_changed);

    send_wheel(*viewer.widget, QPointF(200, 150), delta);

    QCOMPARE(reported, factor);
    // The float is widened rather than compared with a double literal: 1.2f differs from 1.2 by
    // about 5e-8, more than the fuzzy comparison of doubles allows. Since one notch yields exactly
    // the factor, this also shows that the viewer starts at zoom 1.
    QCOMPARE(viewer.widget->view->transform().m11(), double(factor));
    QCOMPARE(viewer.widget->view->transform().m22(), double(factor));
    // A wheel step between the limits reports through on_wheel and leaves this signal silent. The
    // next test covers the case where it is emitted.
    QCOMPARE(zoom_spy.count(), 0);
}

void test_graphics_view::zoom_stops_at_its_limits_data()
{
    QTest::addColumn<int>("delta");
    QTest::addColumn<double>("limit");
    QTest::newRow("out") << -120 << 0.01;
    QTest::newRow("in") << 120 << 10.0;
}

void test_graphics_view::zoom_stops_at_its_limits()
{
    QFETCH(int, delta);
    QFETCH(double, limit);
    shown_viewer viewer(window, big_image);
    QSignalSpy zoom_spy(viewer.widget->view, &vel::graphics_view::zoom_level_changed);

    // Forty notches go well past either limit. From zoom 1, 0.8 to the power 21 is the first value
    // below 0.01, and 1.2 to the power 13 the first above 10, so the remaining notches push
    // against a limit already reached.
    for (int notch = 0; notch < 40; ++notch)
        send_wheel(*viewer.widget, QPointF(120, 90), delta);

    const QTransform t = viewer.widget->view->transform();
    // The scale has to be the limit itself, not the last step before it or the overshoot.
    QCOMPARE(t.m11(), limit);
    QCOMPARE(t.m22(), limit);
    // One signal for the whole run: it is emitted on reaching the limit and not repeated by the
    // surplus notches.
    QCOMPARE(zoom_spy.count(), 1);
    QCOMPARE(zoom_spy.at(0).at(0).toDouble(), limit);
}

void test_graphics_view::scene_point_stays_under_the_cursor_data()
{
    // Three notches out scale by 0.512, which leaves the image 1024 x 768 and still larger than
    // the view. The content can therefore still be scrolled to hold the point under the cursor.
    QTest::addColumn<QPointF>("cursor");
    QTest::addColumn<int>("delta");
    QTest::addColumn<bool>("scroll_bars");
    QTest::newRow("zoom in, bars") << QPointF(100, 80) << 120 << true;
    QTest::newRow("zoom out, bars") << QPointF(300, 200) << -120 << true;
    QTest::newRow("fractional cursor, bars") << QPointF(250.6, 70.4) << 240 << true;
    QTest::newRow("zoom in, no bars") << QPointF(100, 80) << 120 << false;
    QTest::newRow("zoom out, no bars") << QPointF(333, 211) << -120 << false;
}

void test_graphics_view::scene_point_stays_under_the_cursor()
{
    QFETCH(QPointF, cursor);
    QFETCH(int, delta);
    QFETCH(bool, scroll_bars);
    shown_viewer viewer(window, big_image);
    vel::graphics_view* view = viewer.widget->view;
    if (!scroll_bars) {
        // With the bars hidden the view still scrolls through their values, but the viewport gains
        // the space they took. The anchoring has to work for both sizes.
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // Starts from the middle of the image. Near an edge the scroll range would clamp the position
    // and the point could not stay under the cursor.
    view->centerOn(1000, 750);
    // Lets pending layout and show events run, so that the visibility checks below see the settled
    // scroll bars.
    QApplication::processEvents();
    QCOMPARE(view->verticalScrollBar()->isVisible(), scroll_bars);
    QCOMPARE(view->horizontalScrollBar()->isVisible(), scroll_bars);

    for (int notch = 0; notch < 3; ++notch) {
        // The reference point is taken anew before each notch, so rounding from earlier notches
        // does not add up. mapToScene takes whole pixels, hence the rounding of the cursor first.
        const QPointF under_cursor = view->mapToScene(vel::nearest_pixel(cursor));
        send_wheel(*viewer.widget, cursor, delta);
        const QPointF now = view->mapFromScene(under_cursor);
        // One pixel of tolerance covers whole-pixel scrolling and mapping. The cursor at 250.6 is
        // already 0.4 away from the pixel 251 it is rounded to.
        QVERIFY2(std::abs(now.x() - cursor.x()) <= 1.0 && std::abs(now.y() - cursor.y()) <= 1.0,
                 qPrintable(QStringLiteral("notch %1: (%2, %3)").arg(notch).arg(now.x()).arg(now.y())));
    }
}

void test_graphics_view::wheel_without_zoom_still_reports_data()
{
    // Each reason blocks the zoom in its own way, yet the hook must still get the factor, so that
    // its owner can use the wheel for something else.
    QTest::addColumn<QString>("reason");
    QTest::newRow("space held") << "space";
    QTest::newRow("wheel zoom off") << "off";
    QTest::newRow("no image") << "empty";
}

void test_graphics_view::wheel_without_zoom_still_reports()
{
    QFETCH(QString, reason);
    // An empty size gives a viewer without an image; the other two rows need a real one, so that
    // the reason under test is what stops the zoom.
    shown_viewer viewer(window, reason == "empty" ? QSize(0, 0) : big_image);
    if (reason == "space")
        set_spacebar(*viewer.widget, true);
    if (reason == "off")
        viewer.widget->view->wheel_zoom = false;
    int reports = 0;
    viewer.widget->view->on_wheel = [&](float f) {
        // Counted before the comparison, because a failing QCOMPARE returns from this lambda alone
        // and the test body runs on.
        ++reports;
        QCOMPARE(f, 1.2f);
    };

    send_wheel(*viewer.widget, QPointF(200, 150), 120);

    QCOMPARE(reports, 1);
    // Still the identity, so the factor was reported but not applied.
    QCOMPARE(viewer.widget->view->transform(), QTransform());
}

void test_graphics_view::space_pans_without_a_button_data()
{
    // Expected pans are the negated mouse movement divided by the zoom, and by ten more with
    // shift. The fraction left over is carried: at zoom 2, steps of 3 px are 1.5 each, giving -1
    // with 0.5 kept, then -2. With shift, 0.3 per move passes 1 at the fourth move, leaves 0.2,
    // reaches 0.5 at the fifth, and the last 7 px bring it to 1.2 for another -1.
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("shift");
    QTest::addColumn<QList<int>>("moves_x");
    QTest::addColumn<QList<int>>("pans_x");
    QTest::newRow("zoom 1") << 1.0 << false << QList<int>{103, 106} << QList<int>{-3, -3};
    QTest::newRow("zoom 2 carries half steps") << 2.0 << false << QList<int>{103, 106} << QList<int>{-1, -2};
    QTest::newRow("shift is ten times slower")
        << 1.0 << true << QList<int>{103, 106, 109, 112, 115, 122} << QList<int>{0, 0, 0, -1, 0, -1};
    QTest::newRow("leftward") << 1.0 << false << QList<int>{96} << QList<int>{4};
}

void test_graphics_view::space_pans_without_a_button()
{
    QFETCH(double, zoom);
    QFETCH(bool, shift);
    QFETCH(QList<int>, moves_x);
    QFETCH(QList<int>, pans_x);
    shown_viewer viewer(window, big_image);
    viewer.widget->set_zoom_level(float(zoom));
    QList<int> pans;
    // Called for each move, even when the whole-pixel step is 0, which is why the shift row lists
    // zeros.
    viewer.widget->view->on_pan = [&](int dx, int dy) {
        pans << dx;
        QCOMPARE(dy, 0);
    };
    int hook_moves = 0;
    viewer.widget->view->on_mouse_move = [&](QMouseEvent*, bool&) { ++hook_moves; };

    // Sent before space goes down, to set the previous position to x = 100. Without it the first
    // pan step would be measured from an unknown place.
    send_mouse(*viewer.widget, QEvent::MouseMove, QPointF(100, 100), Qt::NoButton, Qt::NoButton);
    set_spacebar(*viewer.widget, true);
    const Qt::KeyboardModifiers modifiers = shift ? Qt::ShiftModifier : Qt::NoModifier;
    for (int x : moves_x)
        send_mouse(*viewer.widget, QEvent::MouseMove, QPointF(x, 100), Qt::NoButton, Qt::NoButton, modifiers);

    QCOMPARE(pans, pans_x);
    // The move before space was pressed is the one the hook sees. Moves made while space is held
    // turn into pans and do not reach it.
    QCOMPARE(hook_moves, 1);
}

void test_graphics_view::move_hook_can_suppress_the_standard_handling_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted: the hand drag scrolls") << true;
    QTest::newRow("refused: nothing scrolls") << false;
}

void test_graphics_view::move_hook_can_suppress_the_standard_handling()
{
    QFETCH(bool, accept);
    shown_viewer viewer(window, big_image);
    vel::graphics_view* view = viewer.widget->view;
    // Leaves scroll range on both sides, so a drag that is let through can move the view.
    view->centerOn(1000, 750);
    QList<int> seen_previous_x;
    view->on_mouse_move = [&](QMouseEvent*, bool& a) {
        // Inside the hook, last_mouse_x still holds the position of the event before this one. The
        // hook's owner can compute a drag distance from it, so the field must be updated after the
        // call.
        seen_previous_x << view->last_mouse_x;
        a = accept;
    };
    const QPointF before = bl::test::viewport_centre_in_scene(*viewer.widget);

    send_mouse(*viewer.widget, QEvent::MouseButtonPress, QPointF(200, 150), Qt::LeftButton, Qt::LeftButton);
    send_mouse(*viewer.widget, QEvent::MouseMove, QPointF(170.7, 150), Qt::NoButton, Qt::LeftButton);
    send_mouse(*viewer.widget, QEvent::MouseMove, QPointF(140, 150), Qt::NoButton, Qt::LeftButton);

    // The press at 200 is seen by the first move and 170.7 by the second. It is stored truncated
    // to 170, not rounded to 171.
    QCOMPARE(seen_previous_x, (QList<int>{200, 170}));
    const QPointF after = bl::test::viewport_centre_in_scene(*viewer.widget);
    // Dragging 60 px to the left at zoom 1 moves the visible centre about 60 scene pixels to the
    // right. The margin of 50 separates that from a refused drag, where the centre stays put, so
    // one comparison serves both rows.
    QCOMPARE(after.x() > before.x() + 50, accept);
}

void test_graphics_view::click_is_a_release_near_the_press_data()
{
    // Distance is the sum of the horizontal and vertical offsets from the press at (10, 10): (15,
    // 14) is 5 + 4 = 9 and still a click, while (15, 15) is 10 and not. Fractional positions are
    // rounded first; cutting (14.5, 15.5) down to (14, 15) would give 9 and a false click.
    QTest::addColumn<QPointF>("release");
    QTest::addColumn<bool>("click");
    QTest::newRow("distance 9") << QPointF(15, 14) << true;
    QTest::newRow("distance 10") << QPointF(15, 15) << false;
    QTest::newRow("rounded to distance 9") << QPointF(15.4, 14.4) << true;
    QTest::newRow("rounded to distance 10") << QPointF(14.5, 15.5) << false;
    QTest::newRow("same point") << QPointF(10, 10) << true;
}

void test_graphics_view::click_is_a_release_near_the_press()
{
    QFETCH(QPointF, release);
    QFETCH(bool, click);
    shown_viewer viewer(window, big_image);
    int clicks = 0;
    viewer.widget->view->on_click = [&](QMouseEvent*) { ++clicks; };

    send_mouse(*viewer.widget, QEvent::MouseButtonPress, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton);
    send_mouse(*viewer.widget, QEvent::MouseButtonRelease, release, Qt::LeftButton, Qt::NoButton);

    QCOMPARE(clicks, click ? 1 : 0);
}

void test_graphics_view::right_button_is_reported_around_the_standard_handling()
{
    shown_viewer viewer(window, big_image);
    vel::graphics_view* view = viewer.widget->view;
    QStringList calls;
    view->on_right_button = [&](bool down) { calls << (down ? "down" : "up"); };
    view->on_mouse_press = [&](QMouseEvent*) { calls << "press"; };
    view->on_mouse_release = [&](QMouseEvent*) { calls << "release"; };
    // The button is read from the event, so a click reported for another button shows up as "?" in
    // the list.
    view->on_click = [&](QMouseEvent* e) { calls << (e->button() == Qt::RightButton ? "right click" : "?"); };

    send_mouse(*viewer.widget, QEvent::MouseButtonPress, QPointF(50, 50), Qt::RightButton, Qt::RightButton);
    send_mouse(*viewer.widget, QEvent::MouseButtonRelease, QPointF(50, 50), Qt::RightButton, Qt::NoButton);

    // The right-button hook runs before the general press and release hooks, and the click comes
    // last, once the release has been reported.
    QCOMPARE(calls, (QStringList{"down", "press", "up", "release", "right click"}));
}

void test_graphics_view::paint_layers_background_overlay_scene_and_marks_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QColor>("background");
    // (30, 30) lies in the bottom-right square of a 20 px checkerboard tile.
    QTest::newRow("checkerboard") << 0 << QColor(128, 128, 128);
    // Modes 1 and 2 are plain colours, so the sample positions matter for the checkerboard row
    // alone.
    QTest::newRow("white") << 1 << QColor(Qt::white);
    QTest::newRow("black") << 2 << QColor(Qt::black);
}

void test_graphics_view::paint_layers_background_overlay_scene_and_marks()
{
    QFETCH(int, mode);
    QFETCH(QColor, background);
    // A transparent image smaller than the window: the background shows through it, and there is a
    // margin outside it to sample as well.
    shown_viewer viewer(window, QSize(300, 200), Qt::transparent);
    vel::graphics_view* view = viewer.widget->view;
    view->background_mode = mode;
    view->fill_widget = true;
    QImage overlay(20, 20, QImage::Format_ARGB32);
    overlay.fill(Qt::blue);
    // The view is given the address and not a copy, so the overlay must stay alive while the view
    // paints.
    view->overlay = &overlay;
    QStringList order;
    view->on_paint_before = [&](QPainter&) { order << "before"; };
    view->on_paint_after = [&](QPainter& p) {
        order << "after";
        // Drawn inside the area the overlay covers, so green at (5, 5) proves that the after hook
        // paints on top of it.
        p.fillRect(QRect(5, 5, 2, 2), Qt::green);
    };

    // grab() paints the viewport at once, which runs both hooks a single time before the checks.
    const QImage shot = view->viewport()->grab().toImage();

    QCOMPARE(order, (QStringList{"before", "after"}));
    QCOMPARE(shot.pixelColor(30, 30), background);
    QCOMPARE(shot.pixelColor(15, 15), QColor(Qt::blue));
    QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::green));
    // Outside the image, so this tests fill_widget. It needs no colour of its own: 395 and 295
    // both leave 15 when divided by 20, which is the same checkerboard square as (30, 30).
    QCOMPARE(shot.pixelColor(395, 295), background);
}

void test_graphics_view::scene_item_shows_its_image_or_a_unit_rect()
{
    QImage red(30, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QImage underlay(1, 1, QImage::Format_ARGB32);
    underlay.fill(Qt::yellow);
    vel::scene_image item(nullptr, nullptr);
    // Without an image the item still has a non-empty rectangle.
    QCOMPARE(item.boundingRect(), QRectF(0, 0, 1, 1));

    item.set_image(&red);
    QCOMPARE(item.boundingRect(), QRectF(0, 0, 30, 20));

    QImage target(40, 30, QImage::Format_ARGB32);
    target.fill(Qt::black);
    vel::scene_image half_transparent(&red, &underlay);
    // Changed after the item was built. The item has to read the image when it paints, or the
    // yellow below would not appear.
    red.setPixelColor(0, 0, Qt::transparent);
    QPainter painter(&target);
    half_transparent.paint(&painter, nullptr, nullptr);
    // Ends painting before the target's pixels are read.
    painter.end();
    QCOMPARE(target.pixelColor(0, 0), QColor(Qt::yellow));
    QCOMPARE(target.pixelColor(29, 19), QColor(Qt::red));
    // (29, 19) is the last pixel of the 30 x 20 image and (30, 20) lies just past its corner, so
    // the pair pins the painted size.
    QCOMPARE(target.pixelColor(30, 20), QColor(Qt::black));
}

void test_graphics_view::blank_scene_item_is_drawn_again_once_written()
{
    QImage canvas(30, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    vel::scene_image item(&canvas, nullptr);
    item.mark_blank();
    // Paints into a new black target on each call, so a pixel from an earlier call cannot be
    // mistaken for a fresh one.
    const auto painted = [&item] {
        QImage target(40, 30, QImage::Format_ARGB32);
        target.fill(Qt::black);
        QPainter painter(&target);
        item.paint(&painter, nullptr, nullptr);
        painter.end();
        return target.pixelColor(3, 4);
    };
    QCOMPARE(painted(), QColor(Qt::black));
    // The canvas is written directly and the item is not told. It must notice the change itself
    // and drop the blank mark.
    canvas.setPixelColor(3, 4, Qt::red);
    QCOMPARE(painted(), QColor(Qt::red));
    // A new image is drawn until it is marked blank itself.
    QImage other(30, 20, QImage::Format_ARGB32);
    other.fill(Qt::green);
    item.set_image(&other);
    QCOMPARE(painted(), QColor(Qt::green));
}

void test_graphics_view::premultiplied_copy_paints_alike_until_the_overlay_changes()
{
    shown_viewer viewer(window, QSize(300, 200), Qt::transparent);
    vel::graphics_view* view = viewer.widget->view;
    view->background_mode = 0;
    view->fill_widget = true;
    // Every alpha over the checkerboard, in colours whose premultiplied values round.
    QImage overlay(256, 40, QImage::Format_ARGB32);
    // x doubles as the alpha, so the 256 columns run from fully transparent to opaque. The rows
    // vary blue up to 39 * 6 = 234, which stays within a byte.
    for (int y = 0; y < overlay.height(); ++y)
        for (int x = 0; x < overlay.width(); ++x)
            overlay.setPixel(x, y, qRgba(x * 7 % 256, 255 - x, y * 6, x));
    view->overlay = &overlay;
    const QImage converted_each_paint = view->viewport()->grab().toImage();

    const QImage copy = overlay.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    view->overlay_premultiplied = &copy;
    // The key ties the copy to the overlay's present content. QImage changes its cacheKey when the
    // pixels are modified, which is how a stale copy can be told apart.
    view->overlay_premultiplied_of = overlay.cacheKey();
    QCOMPARE(view->viewport()->grab().toImage(), converted_each_paint);

    // The overlay changed after the copy was made: the overlay is painted, never the stale copy.
    overlay.fill(Qt::red);
    // The old pixel here had alpha 10, so painting the stale copy would show almost bare
    // checkerboard instead of solid red.
    QCOMPARE(view->viewport()->grab().toImage().pixelColor(10, 10), QColor(Qt::red));
}

void test_graphics_view::main_view_repaint_repaints_the_navigation()
{
    shown_viewer viewer(window, big_image);
    vel::graphics_view_navigation navigation(viewer.widget->view);
    navigation.show();
    // Handles the paints caused by show() before the counter is installed, so what it counts comes
    // from the main view's repaint.
    QApplication::processEvents();
    paint_counter counter;
    navigation.viewport()->installEventFilter(&counter);

    viewer.widget->view->viewport()->repaint();
    // Keeps the event loop running until a paint arrives, since the navigation may merely have
    // scheduled its update.
    QTRY_VERIFY(counter.paints > 0);
}

void test_graphics_view::navigation_centres_the_main_view()
{
    shown_viewer viewer(window, big_image);
    vel::graphics_view_navigation navigation(viewer.widget->view);
    navigation.show();
    // Leaves fit mode and sets zoom 1, so that the main view shows a part of the image and has
    // somewhere to move.
    viewer.widget->fit_image(false);
    viewer.widget->set_zoom_level(1);
    QApplication::processEvents();
    // sendEvent delivers synchronously, so the main view can be checked right after each call.
    auto send = [&](QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
        QMouseEvent event(type, pos, navigation.viewport()->mapToGlobal(pos), Qt::LeftButton, buttons, {});
        QApplication::sendEvent(navigation.viewport(), &event);
    };
    // Compares scene positions, allowing 2 px for rounding in both views. The chosen points must
    // lie at least half a main view away from the image edge, about 200 x 150 scene pixels, or
    // scrolling would clamp the centre.
    auto centred_on = [&](QPointF nav_pos) {
        const QPointF wanted = navigation.mapToScene(vel::nearest_pixel(nav_pos));
        const QPointF centre = bl::test::viewport_centre_in_scene(*viewer.widget);
        return std::abs(centre.x() - wanted.x()) <= 2 && std::abs(centre.y() - wanted.y()) <= 2;
    };

    send(QEvent::MouseButtonPress, QPointF(60, 50), Qt::LeftButton);
    QVERIFY(centred_on(QPointF(60, 50)));
    send(QEvent::MouseMove, QPointF(150, 90), Qt::LeftButton);
    QVERIFY(centred_on(QPointF(150, 90)));
    // Neither the release nor a later move without a button may shift the main view, so it is
    // still compared with the last dragged point.
    send(QEvent::MouseButtonRelease, QPointF(100, 40), Qt::NoButton);
    QVERIFY(centred_on(QPointF(150, 90)));
    send(QEvent::MouseMove, QPointF(100, 40), Qt::NoButton);
    QVERIFY(centred_on(QPointF(150, 90)));
}

void test_graphics_view::navigation_frame_outlines_the_visible_area()
{
    shown_viewer viewer(window, big_image);
    vel::graphics_view_navigation navigation(viewer.widget->view);
    navigation.background_mode = 2;
    navigation.fill_widget = true;
    navigation.show();
    viewer.widget->fit_image(false);
    viewer.widget->set_zoom_level(1);
    viewer.widget->view->centerOn(1000, 750);
    QApplication::processEvents();

    // At zoom 1 the frame spans the view's width less 11 px, in navigation pixels.
    const QRect frame = navigation.visible_area_frame();
    // The 389 scene pixels are scaled by the navigation's own zoom; at a scale of 0.1 the frame
    // would be about 39 px wide.
    const double expected_width = (window.width() - 11) * navigation.transform().m11();
    QVERIFY2(std::abs(frame.width() - expected_width) <= 2, qPrintable(QString::number(frame.width())));
    QVERIFY(navigation.rect().contains(frame));

    const QImage shot = navigation.viewport()->grab().toImage();
    const QColor inner = shot.pixelColor(frame.left(), frame.center().y());
    const QColor outer = shot.pixelColor(frame.left() - 2, frame.center().y());
    // The frame has a dark line with a light one outside it. Dark cyan has no red at all, so the
    // high red value two pixels further left comes from the frame and not from the image. The
    // unchanged colour at the centre shows that the frame is an outline without a tint.
    QVERIFY(inner.red() < 40);
    QVERIFY(outer.red() > 100);
    QCOMPARE(shot.pixelColor(frame.center()), QColor(Qt::darkCyan));
}

BL_TEST_MAIN(test_graphics_view)
#include "test_graphics_view.moc"
