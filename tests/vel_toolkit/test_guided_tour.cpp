/*
 * Checks a guided tour laid over a window: how a step's picture of text and arrows is composed,
 * where a step is placed against its anchor widget, and how buttons and set_step move through the
 * steps. The tests of placement and stepping share a fixture that owns a shown window, an anchor
 * button and a tour, and logs the tour's callbacks in order. Steps are numbered in the order they
 * are added and start hidden, so a test adds its steps first and then calls set_step. Positions
 * are compared in window coordinates, after update_position or update_widgets where the layout has
 * to be refreshed.
 */
#include "bl_test_main.h"

#include "vel/ui/guided_tour.h"
#include "vel/ui/guided_tour_button.h"
#include "vel/ui/guided_tour_picture.h"
#include "vel/ui/guided_tour_widget.h"
#include "vel/ui/palette.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <memory>

namespace {

using arrow = guided_tour_picture::arrow;

// A step shows its picture at half size, so 200 x 100 here covers 100 x 50 pixels of the window.
QImage plain_picture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

struct tour_window
{
    // Declared before the tour, which takes its address on construction. Members are destroyed in
    // reverse order, so the tour goes first.
    QWidget window;
    QPushButton* anchor;
    guided_tour tour{&window};
    // Both callbacks write to this one list, so their relative order can be checked too.
    QStringList events;

    tour_window()
    {
        window.resize(800, 600);
        anchor = new QPushButton(QStringLiteral("Model"), &window);
        anchor->setGeometry(300, 200, 120, 30);
        tour.step_changed_callback = [this](int step) { events << QStringLiteral("step %1").arg(step); };
        tour.close_callback = [this] { events << QStringLiteral("closed"); };
        // A child widget counts as visible when its window is shown, so the isVisible checks on
        // steps depend on this.
        window.show();
    }

    // The points are fractions of a widget's size: the middle of the anchor's bottom edge meets
    // the middle of the step's top edge.
    guided_tour_widget* add_plain_step()
    {
        return tour.add(anchor, QPointF(0.5, 1.0), QPointF(0.5, 0.0), plain_picture(200, 100), false);
    }
};

// mapTo requires the window to be an ancestor of the widget.
QPoint in_window(QWidget* widget, QPoint p, QWidget* window) { return widget->mapTo(window, p); }

} // namespace

class test_guided_tour : public QObject
{
    Q_OBJECT
private slots:
    void mirrored_arrow_points_to_the_upper_right()
    {
        const guided_tour_picture picture(QStringLiteral("Choose\nAI Model and\nAspect Ratio"), true, true,
                                          QPoint(0, 100), {QPoint(5, 95), QPoint(95, 5)}, {});
        const QRect text = picture.text_box();
        const int r = text.right();
        // The text begins 10 px inside the given position (0, 100) on both axes.
        QCOMPARE(text.topLeft(), QPoint(10, 110));
        // Also a precondition for the pixel checks below: with r above 200 the drawn arrow starts
        // beyond x = 105, clear of the sample at (50, 50).
        QVERIFY2(r > 200, "the enlarged text should be far wider than the arrow");
        // Both x values move right by r - 100 and the y values stay: 5 becomes r - 95 and 95
        // becomes r - 5. The arrow keeps its direction and its tip ends 5 px short of the text's
        // right edge.
        QCOMPARE(picture.arrows(), (QList<arrow>{arrow{QPoint(r - 95, 95), QPoint(r - 5, 5)}}));
        QCOMPARE(picture.canvas_size(), QSize(r + 20, text.bottom() + 20));
        // The tip as a fraction of the canvas holds at whatever size the picture is shown, which
        // is what pinning it to an anchor needs.
        QCOMPARE(picture.first_tip_fraction(),
                 QPointF(qreal(r - 5) / picture.canvas_size().width(), 5.0 / picture.canvas_size().height()));

        const QImage image = picture.render();
        QCOMPARE(image.size(), picture.canvas_size());
        // A ratio of 2 makes the image display at half its pixel size. pixelColor still counts
        // image pixels, so the positions below are not halved.
        QCOMPARE(image.devicePixelRatio(), 2.0);
        // The shaft is drawn where the mirrored arrow runs, not where the given points lie.
        QCOMPARE(image.pixelColor(r - 50, 50), QColor(ui_color::text));
        QCOMPARE(image.pixelColor(50, 50).alpha(), 0);
        // Beside the shaft lies the blurred, alpha-boosted dark halo.
        QCOMPARE(image.pixelColor(r - 45, 55), QColor(ui_color::black));
        // Inside the bubble, away from the text's left edge: the dim bubble colour.
        QCOMPARE(image.pixelColor(text.left() - 5, text.bottom() + 5), QColor(ui_color::tour_dim));
    }

    void second_arrow_needs_both_points_data()
    {
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("tip");
        QTest::addColumn<int>("arrows");
        // A point at the origin stands for "not set". One real point is not enough, so the two
        // half-set rows still give a single arrow.
        QTest::newRow("none") << QPoint(0, 0) << QPoint(0, 0) << 1;
        QTest::newRow("start at origin") << QPoint(0, 0) << QPoint(60, 200) << 1;
        QTest::newRow("tip at origin") << QPoint(60, 200) << QPoint(0, 0) << 1;
        QTest::newRow("both set") << QPoint(60, 200) << QPoint(300, 260) << 2;
    }
    void second_arrow_needs_both_points()
    {
        QFETCH(QPoint, start);
        QFETCH(QPoint, tip);
        QFETCH(int, arrows);
        const guided_tour_picture picture(QStringLiteral("Choose\nWorkspace"), false, false, QPoint(80, 5),
                                          {QPoint(75, 70), QPoint(5, 140)}, {start, tip});
        QCOMPARE(picture.arrows().size(), arrows);
        // Without mirroring the first arrow keeps the points it was given, whether or not a second
        // one is added.
        QCOMPARE(picture.arrows().first(), (arrow{QPoint(75, 70), QPoint(5, 140)}));
        const QSize canvas = picture.canvas_size();
        // The canvas has to reach 20 px below the lowest tip: 260 + 20 = 280 with the second
        // arrow, 140 + 20 = 160 without.
        QVERIFY(canvas.height() >= (arrows == 2 ? 260 : 140) + 20);
    }

    void picture_shows_at_half_size()
    {
        tour_window w;
        guided_tour_widget* step = w.tour.add(w.anchor, {}, {}, plain_picture(400, 300), false);
        QVERIFY(step->picture_label());
        QCOMPARE(step->picture_label()->size(), QSize(200, 150));
        // Adding a step does not show it; that is left to set_step.
        QVERIFY(step->isHidden());

        guided_tour_widget* empty = w.tour.add(w.anchor, {}, {}, QImage(), false);
        // A null image creates no label at all, so code that uses picture_label must allow for
        // null.
        QVERIFY(!empty->picture_label());
        QCOMPARE(empty->height(), 40);
    }

    void one_step_tour_closes_with_minus_one_then_reports_the_close()
    {
        tour_window w;
        guided_tour_widget* step = w.add_plain_step();
        w.tour.set_step(0);
        QVERIFY(step->isVisible());
        // A single step is both first and last, so neither direction is offered.
        QVERIFY(step->previous_button()->isHidden());
        QVERIFY(step->next_button()->isHidden());

        step->close_button()->click();
        QVERIFY(step->isHidden());
        QCOMPARE(w.tour.current_step(), -1);
        // The tour reports step -1 before it reports the close, so a close handler already finds
        // the tour without a current step.
        QCOMPARE(w.events, (QStringList{"step 0", "step -1", "closed"}));
    }

    void buttons_move_between_steps_and_a_step_past_the_end_ends_the_tour()
    {
        tour_window w;
        guided_tour_widget* first = w.add_plain_step();
        guided_tour_widget* middle = w.add_plain_step();
        guided_tour_widget* last = w.add_plain_step();
        w.tour.set_step(0);
        first->next_button()->click();
        QVERIFY(first->isHidden());
        QVERIFY(middle->isVisible());
        // isHidden asks whether the button itself was hidden, regardless of the state of its
        // parents.
        QVERIFY(!middle->previous_button()->isHidden());
        QVERIFY(!middle->next_button()->isHidden());
        middle->next_button()->click();
        QVERIFY(last->next_button()->isHidden());
        last->previous_button()->click();
        QCOMPARE(w.tour.current_step(), 1);

        // Three steps have the indices 0 to 2, so 3 is the first index past the end.
        w.tour.set_step(w.tour.step_count());
        QVERIFY(middle->isHidden());
        QCOMPARE(w.tour.current_step(), -1);
        // Running past the end reports step -1 but no "closed"; that event belongs to the close
        // button.
        QCOMPARE(w.events, (QStringList{"step 0", "step 1", "step 2", "step 1", "step -1"}));
    }

    void removed_step_widgets_are_skipped()
    {
        tour_window w;
        // The step's entry stays in the tour after its widget is gone, so the next step added
        // still gets index 1.
        delete w.add_plain_step();
        guided_tour_widget* second = w.add_plain_step();
        w.tour.set_step(0);
        // A step without a widget can still be current. Neither set_step nor update_widgets may
        // touch the deleted widget.
        QCOMPARE(w.tour.current_step(), 0);
        w.tour.update_widgets();
        w.tour.set_step(1);
        QVERIFY(second->isVisible());
    }

    void own_point_or_pinned_arrow_tip_lies_on_the_anchor_point()
    {
        tour_window w;
        // The step's top right corner goes to a point 5% along the anchor's bottom edge: 0.05 *
        // 120 = 6, so (306, 230) in the window for the first geometry.
        guided_tour_widget* placed = w.tour.add(w.anchor, QPointF(0.05, 1.0), QPointF(1.0, 0.0),
                                                plain_picture(200, 100), true);
        // A fraction above 1 lies outside the anchor. Here 2.0 is one anchor width past its right
        // edge: 300 + 2 * 120 = 540 and 200 + 15 = 215 for the first geometry.
        guided_tour_widget* pinned = w.tour.add(w.anchor, QPointF(2.0, 0.5), QPointF(0.0, 0.5),
                                                QStringLiteral("Choose\nWorkspace"), false, false, 80, 5,
                                                QPoint(75, 70), QPoint(5, 140), {}, {});
        pinned->place_buttons_above_image().pin_arrow_tip_to_anchor();
        // Shows the pinned step, so the other one stays hidden and is placed by the direct call
        // below.
        w.tour.set_step(1);
        placed->update_position();

        for (const QRect anchor_geometry : {QRect(300, 200, 120, 30), QRect(140, 330, 90, 24)}) {
            w.anchor->setGeometry(anchor_geometry);
            w.window.resize(900, 700);
            // Has to move both steps to the new anchor position, including the one that is not
            // showing.
            w.tour.update_widgets();

            // QRect's right edge is left + width - 1, so one pixel is added to get the true
            // corner.
            QCOMPARE(placed->geometry().topRight() + QPoint(1, 0),
                     in_window(w.anchor, QPoint(int(std::lround(0.05 * w.anchor->width())), w.anchor->height()),
                               &w.window));

            QLabel* label = pinned->picture_label();
            QVERIFY(label);
            QVERIFY(label->y() > pinned->close_button()->geometry().bottom()); // buttons above the picture
            // The same picture is built again to learn its canvas size, which the step does not
            // have to expose. Its arguments must match those of the pinned step.
            const QSize canvas = guided_tour_picture(QStringLiteral("Choose\nWorkspace"), false, false,
                                                     QPoint(80, 5), {QPoint(75, 70), QPoint(5, 140)}, {})
                                     .canvas_size();
            // The tip (5, 140) in canvas pixels shows at half size within the label.
            const QPoint tip_in_label(int(std::lround(5.0 / canvas.width() * label->width())),
                                      int(std::lround(140.0 / canvas.height() * label->height())));
            const QPoint anchor_point = in_window(
                w.anchor, QPoint(2 * w.anchor->width(), int(std::lround(0.5 * w.anchor->height()))), &w.window);
            QCOMPARE(in_window(label, tip_in_label, &w.window), anchor_point);
        }
    }

    void buttons_slide_clear_of_a_control_data()
    {
        QTest::addColumn<bool>("right_aligned");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("left, free") << false << false;
        QTest::newRow("left, blocked") << false << true;
        QTest::newRow("right, free") << true << false;
        QTest::newRow("right, blocked") << true << true;
    }

    // Buttons that would lie over a control of the window slide aside; the picture stays on its
    // anchor, and beside picture and buttons the window takes the clicks.
    void buttons_slide_clear_of_a_control()
    {
        QFETCH(bool, right_aligned);
        QFETCH(bool, blocked);
        tour_window w;
        // Under the picture, where the buttons start on the text's side.
        auto* blocker = new QPushButton(QStringLiteral("Close"), &w.window);
        // The picture takes 100 x 50 pixels from y = 230, with x from 300 to 399 or,
        // right-aligned, from 320 to 419. The control starts at the text's side in both cases and
        // reaches 50 px beyond the other side.
        blocker->setGeometry(right_aligned ? 270 : 300, 290, 150, 20);
        // A child added to a window already shown needs this to appear. Left hidden, it must not
        // push the buttons away.
        blocker->setVisible(blocked);
        const QPointF anchor_at = right_aligned ? QPointF(1.0, 1.0) : QPointF(0.0, 1.0);
        const QPointF own_at = right_aligned ? QPointF(1.0, 0.0) : QPointF(0.0, 0.0);
        guided_tour_widget* step = w.tour.add(w.anchor, anchor_at, own_at, plain_picture(200, 100), right_aligned);
        // A second step gives the first one a next button, so the close and next buttons have to
        // move together.
        w.tour.add(w.anchor, anchor_at, own_at, plain_picture(200, 100), right_aligned);
        w.tour.set_step(0);
        step->update_position();

        QLabel* picture = step->picture_label();
        const QRect placed(in_window(picture, QPoint(0, 0), &w.window), picture->size());
        // The picture's corner is checked in the blocked rows too, because sliding the buttons
        // must not drag it off the anchor.
        QCOMPARE(right_aligned ? placed.topRight() + QPoint(1, 0) : placed.topLeft(), QPoint(right_aligned ? 420 : 300, 230));
        QRect buttons;
        // The previous button is left out, as the first step does not show it.
        for (QWidget* button : {static_cast<QWidget*>(step->close_button()), static_cast<QWidget*>(step->next_button())})
            buttons |= QRect(in_window(button, QPoint(0, 0), &w.window), button->size());
        QVERIFY(buttons.top() >= placed.bottom());
        if (!blocked) {
            // Nothing in the way: under the text's side of the picture.
            QCOMPARE(right_aligned ? buttons.right() : buttons.left(), right_aligned ? placed.right() : placed.left());
            return;
        }
        QVERIFY2(!buttons.intersects(blocker->geometry()),
                 qPrintable(QStringLiteral("%1..%2").arg(buttons.left()).arg(buttons.right())));
        // Sliding aside must not push the buttons out of the window either.
        QVERIFY(w.window.rect().contains(buttons));
        // A point 5 px beside the picture and 5 px below its top. It lies within the step's
        // rectangle but outside its mask, and Qt passes clicks outside a mask to the widget
        // beneath.
        const QPoint beside = step->mapFrom(&w.window, right_aligned ? placed.topLeft() - QPoint(5, -5)
                                                                    : placed.topRight() + QPoint(5, 5));
        QVERIFY(step->rect().contains(beside));
        QVERIFY(!step->mask().contains(beside));
        QVERIFY(step->mask().contains(step->mapFrom(&w.window, placed.center())));
    }

    void buttons_of_a_destroyed_tour_do_nothing()
    {
        QWidget window;
        // Held by pointer so that it can be destroyed while the window and the step live on.
        auto tour = std::make_unique<guided_tour>(&window);
        int changes = 0;
        tour->step_changed_callback = [&changes](int) { ++changes; };
        guided_tour_widget* step = tour->add(&window, {}, {}, plain_picture(20, 20), false);
        tour->set_step(0);
        tour.reset();
        step->close_button()->click();
        // The single change comes from set_step(0). Neither destroying the tour nor the click
        // afterwards may call back, and the step, a widget that outlives its tour, must end up
        // hidden.
        QCOMPARE(changes, 1);
        QVERIFY(step->isHidden());
    }
};

BL_TEST_MAIN(test_guided_tour)
#include "test_guided_tour.moc"
