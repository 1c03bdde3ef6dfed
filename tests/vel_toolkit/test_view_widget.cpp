/*
 * Builds view_widget objects, alone or with a navigator_zoom_widget_2 beside them, drives them
 * through their public calls, mouse clicks and sent events, and compares what reaches the
 * callbacks, signals, layouts and transforms. Zoom news has separate routes here: the
 * on_zoom_changed callbacks of the viewer and the panel, the main view's zoom_level_changed signal
 * and the panel's view_changed signal, and the tests pin down which action uses which. Widget and
 * panel share one scene and point at each other, so the last test destroys them in both orders.
 * Widgets are built afresh in each test, so no zoom carries over.
 */
#include "bl_test_main.h"
#include "message_log.h"
#include "viewer_test_helpers.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/graphics_view_navigation.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/view_widget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

using bl::test::shown_viewer;

namespace {

// The image is wider in proportion (2:1) than the widget (4:3), so the width limits a fit: 400 /
// 800 gives at most 0.5, and a little less once a frame takes its pixels.
const QSize window(400, 300);
const QSize image_size(800, 400);

// The widgets and stretches of a box layout, left to right: a stretch is "|".
QStringList layout_order(QHBoxLayout* layout)
{
    QStringList order;
    for (int i = 0; i < layout->count(); ++i) {
        // A stretch is a spacer item, for which widget() is null; that is how it is told from a
        // button.
        QLayoutItem* entry = layout->itemAt(i);
        order << (entry->widget() ? entry->widget()->objectName() : QStringLiteral("|"));
    }
    return order;
}

// The button starts without a parent, so whatever receives it has to take ownership. The object
// name is what layout_order() reads back.
QPushButton* named_button(const QString& name)
{
    auto* button = new QPushButton(name);
    button->setObjectName(name);
    return button;
}

} // namespace

// Qt Test runs the private slots in the order declared. A slot whose name ends in _data isn't a
// test itself: it supplies the rows for the slot of the same name without the suffix.
class test_view_widget : public QObject
{
    Q_OBJECT

private slots:
    void fit_image_fits_and_reports_the_zoom_data();
    void fit_image_fits_and_reports_the_zoom();
    void fit_image_without_an_image_does_nothing();
    void set_zoom_level_announces_only_a_change();
    void buttons_keep_their_order_in_each_group();
    void buttons_without_a_bar_are_refused();
    void background_grayscale_is_truncated();
    void drops_go_to_the_owner();

    void fit_button_fits_and_announces_once();
    void one_to_one_reports_exactly_one();
    void panel_title_row_reads_title_fit_one_to_one();
    void panel_and_view_end_in_either_order();
};

void test_view_widget::fit_image_fits_and_reports_the_zoom_data()
{
    QTest::addColumn<bool>("fit");
    QTest::newRow("fit") << true;
    QTest::newRow("extent only") << false;
}

// Either row must reset both scene rects to the image and report the zoom once through the
// callback. The flag decides whether the main view's zoom changes as well.
void test_view_widget::fit_image_fits_and_reports_the_zoom()
{
    QFETCH(bool, fit);
    shown_viewer viewer(window, image_size);
    vel::navigator_zoom_widget_2 panel(viewer.widget.get(), nullptr);
    panel.show();
    // Both rects start far larger than the image, so finding 800 x 400 afterwards proves that
    // fit_image() set them.
    viewer.widget->view->setSceneRect(QRectF(0, 0, 5000, 5000));
    panel.navigation->setSceneRect(QRectF(0, 0, 5000, 5000));
    viewer.widget->set_zoom_level(3);
    QList<float> reported;
    // Attached after set_zoom_level(3), so neither the list nor the spy can contain that earlier
    // change.
    viewer.widget->on_zoom_changed = [&](float z) { reported << z; };
    QSignalSpy zoom_spy(viewer.widget->view, &vel::graphics_view::zoom_level_changed);

    viewer.widget->fit_image(fit);

    const QRectF image_rect(QPointF(0, 0), QSizeF(image_size));
    QCOMPARE(viewer.widget->view->sceneRect(), image_rect);
    QCOMPARE(panel.navigation->sceneRect(), image_rect);
    // The navigation always shows the whole image: 236 px of 240 across for 800 units.
    QVERIFY(std::abs(panel.navigation->transform().m11() - 236.0 / 800.0) < 0.01);
    const double main_zoom = viewer.widget->view->transform().m11();
    // The callback carries a float while the transform holds doubles, so the expected value is
    // narrowed the same way before the exact comparison.
    QCOMPARE(reported, (QList<float>{float(main_zoom)}));
    // A fit is reported by the callback alone; the view's own signal stays quiet.
    QCOMPARE(zoom_spy.count(), 0);
    if (fit) {
        // Lets pending layout and resize events finish before scene positions are mapped to
        // pixels.
        QApplication::processEvents();
        const QRect shown = viewer.widget->view->mapFromScene(image_rect).boundingRect();
        // mapFromScene() rounds to whole pixels, hence one pixel of tolerance on each side. The
        // next check rules out a fit that is far too small, allowing 20 px of unused width.
        QVERIFY(viewer.widget->view->viewport()->rect().adjusted(-1, -1, 1, 1).contains(shown));
        QVERIFY(shown.width() >= viewer.widget->view->viewport()->width() - 20);
    } else {
        // Without the fit the zoom stays at 3, yet it has still been reported once.
        QCOMPARE(main_zoom, 3.0);
    }
}

void test_view_widget::fit_image_without_an_image_does_nothing()
{
    vel::view_widget widget;
    int reports = 0;
    widget.on_zoom_changed = [&](float) { ++reports; };
    widget.fit_image(true);
    QImage none;
    // A null QImage counts as no image even when a fit is requested: no report, and the transform
    // remains the identity.
    widget.set_image(&none, true);
    QCOMPARE(reports, 0);
    QCOMPARE(widget.view->transform(), QTransform());
}

void test_view_widget::set_zoom_level_announces_only_a_change()
{
    shown_viewer viewer(window, image_size);
    QSignalSpy zoom_spy(viewer.widget->view, &vel::graphics_view::zoom_level_changed);

    // A new viewer is already at zoom 1, because shown_viewer sets its image without fitting, so
    // this call changes nothing.
    viewer.widget->set_zoom_level(1);
    QCOMPARE(zoom_spy.count(), 0);

    // 2.5 is exact in float and in double, which allows comparison without a tolerance.
    viewer.widget->set_zoom_level(2.5f);
    QCOMPARE(zoom_spy.count(), 1);
    QCOMPARE(zoom_spy.at(0).at(0).toDouble(), 2.5);
    QCOMPARE(viewer.widget->get_zoom_level(), 2.5f);
    QCOMPARE(viewer.widget->view->transform().m22(), 2.5);

    viewer.widget->set_zoom_level(2.5f);
    QCOMPARE(zoom_spy.count(), 1);
}

void test_view_widget::buttons_keep_their_order_in_each_group()
{
    // The second argument asks for the button bar; with the default, add_button() refuses.
    vel::view_widget widget(nullptr, true);
    using slot = vel::view_widget::button_slot;
    widget.add_button(named_button("a"), slot::center);
    widget.add_button(named_button("b"), slot::center);
    widget.add_button(named_button("c"), slot::center);
    widget.add_button(named_button("l1"), slot::left);
    widget.add_button(named_button("l2"), slot::left);
    widget.add_button(named_button("r1"), slot::right);
    widget.add_button(named_button("r2"), slot::right);

    // New buttons go in after the earlier ones but before a closing stretch: centre buttons sit
    // between two stretches, left ones before one, right ones after one.
    QCOMPARE(layout_order(widget.buttons_center), (QStringList{"|", "a", "b", "c", "|"}));
    QCOMPARE(layout_order(widget.buttons_left), (QStringList{"l1", "l2", "|"}));
    QCOMPARE(layout_order(widget.buttons_right), (QStringList{"|", "r1", "r2"}));
    // The bar sits above the view.
    QCOMPARE(widget.layout->itemAt(0)->widget()->objectName(), QStringLiteral("buttons"));
    QCOMPARE(widget.layout->itemAt(1)->widget(), widget.view);
}

void test_view_widget::buttons_without_a_bar_are_refused()
{
    vel::view_widget widget;
    QPushButton button;
    const QByteArray said =
        bl::test::captured_log([&] { widget.add_button(&button, vel::view_widget::button_slot::center); });
    QCOMPARE(QString::fromUtf8(said),
             QStringLiteral("This view_widget has buttons disabled... you can't do this.\n"));
    // A refused button isn't reparented, so it still belongs to the caller, and the layout keeps
    // its single entry.
    QCOMPARE(button.parentWidget(), nullptr);
    QCOMPARE(widget.layout->count(), 1);
}

void test_view_widget::background_grayscale_is_truncated()
{
    // At zoom 1 the 50 px image covers roughly x 175 to 225 and y 125 to 175 of the 400 x 300
    // widget, which leaves the corner to the background.
    shown_viewer viewer(window, QSize(50, 50));
    // Rounding would give 128; dropping the fraction gives 127.
    viewer.widget->set_background_grayscale(127.9f);
    viewer.widget->set_zoom_level(1);
    QApplication::processEvents();

    const QImage shot = viewer.widget->grab().toImage();
    // Outside the image and its checkerboard: the widget's own background.
    QCOMPARE(shot.pixelColor(3, 3), QColor(127, 127, 127));
    QCOMPARE(shot.pixelColor(window.width() / 2, window.height() / 2), QColor(Qt::darkCyan));
}

void test_view_widget::drops_go_to_the_owner()
{
    vel::view_widget widget;
    widget.setAcceptDrops(true);
    QMimeData data;
    data.setText(QStringLiteral("x"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
    // The drag is accepted before any on_drop handler has been set.
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);

    QDropEvent* seen = nullptr;
    widget.on_drop = [&](QDropEvent* e) { seen = e; };
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &drop);
    // sendEvent() delivers synchronously, so the handler must have received this very event object
    // and not a copy.
    QCOMPARE(seen, &drop);
}

void test_view_widget::fit_button_fits_and_announces_once()
{
    shown_viewer viewer(window, image_size);
    vel::navigator_zoom_widget_2 panel(viewer.widget.get(), nullptr);
    // Starts far from the fitted zoom, so that a fit which did nothing would fail the range check
    // below.
    viewer.widget->set_zoom_level(4);
    QSignalSpy changed(&panel, &vel::navigator_zoom_widget_2::view_changed);
    float reported = 0;
    viewer.widget->on_zoom_changed = [&](float z) { reported = z; };

    panel.zoom_to_fit();

    QCOMPARE(changed.count(), 1);
    QVERIFY(reported > 0.4f && reported < 0.5f);
    QCOMPARE(viewer.widget->get_zoom_level(), reported);

    QTest::mouseClick(panel.button_fit, Qt::LeftButton);
    // The view is already fitted by now, but the click still announces one more change.
    QCOMPARE(changed.count(), 2);
}

void test_view_widget::one_to_one_reports_exactly_one()
{
    shown_viewer viewer(window, image_size);
    vel::navigator_zoom_widget_2 panel(viewer.widget.get(), nullptr);
    // Leaves the zoom below 0.5, so that the click has something to change.
    viewer.widget->fit_image(true);
    QSignalSpy changed(&panel, &vel::navigator_zoom_widget_2::view_changed);
    QList<float> reported;
    // This is the panel's callback, not the viewer's. A one-to-one click reports here and doesn't
    // raise view_changed, unlike a fit.
    panel.on_zoom_changed = [&](float z) { reported << z; };

    QTest::mouseClick(panel.button_one_to_one, Qt::LeftButton);

    QCOMPARE(reported, (QList<float>{1.0f}));
    QCOMPARE(viewer.widget->view->transform().m11(), 1.0);
    QCOMPARE(changed.count(), 0);
}

void test_view_widget::panel_title_row_reads_title_fit_one_to_one()
{
    vel::view_widget widget;
    vel::navigator_zoom_widget_2 panel(&widget, nullptr);
    QCOMPARE(panel.header->count(), 4);
    auto* title = qobject_cast<QLabel*>(panel.header->itemAt(0)->widget());
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Navigation"));
    QVERIFY(panel.header->itemAt(1)->spacerItem());
    QCOMPARE(panel.header->itemAt(2)->widget(), panel.button_fit);
    QCOMPARE(panel.header->itemAt(3)->widget(), panel.button_one_to_one);
    QCOMPARE(panel.button_fit->text(), QStringLiteral("Fit"));
    QCOMPARE(panel.button_one_to_one->size(), QSize(31, 18));
    QCOMPARE(widget.view->navigation, panel.navigation);
    // A scene lists its views in the order they were attached: the main view is 0 and the
    // navigation 1. value(1) yields null instead of failing when there is no second view.
    QCOMPARE(widget.scene->views().value(1), panel.navigation);
}

void test_view_widget::panel_and_view_end_in_either_order()
{
    {
        // Panel first: the main view must drop its pointer to the navigation, and the repaint
        // would run into a stale one.
        shown_viewer viewer(window, image_size);
        auto panel = std::make_unique<vel::navigator_zoom_widget_2>(viewer.widget.get(), nullptr);
        panel->show();
        panel.reset();
        QCOMPARE(viewer.widget->view->navigation, nullptr);
        viewer.widget->view->viewport()->repaint();
    }
    {
        auto viewer = std::make_unique<shown_viewer>(window, image_size);
        vel::navigator_zoom_widget_2 panel(viewer->widget.get(), nullptr);
        panel.show();
        QApplication::processEvents();
        // Viewer first: the navigation outlives its view and its scene, and must still cope with a
        // repaint and a click.
        viewer.reset();
        QVERIFY(!panel.navigation->view);
        panel.navigation->viewport()->repaint();
        QTest::mouseClick(panel.navigation->viewport(), Qt::LeftButton, {}, QPoint(100, 70));
    }
}

BL_TEST_MAIN(test_view_widget)
#include "test_view_widget.moc"
