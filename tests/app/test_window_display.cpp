/*
 * Qt Test cases that check which pixels the main window puts into its view and navigator images. A
 * case writes small pictures of known colours to a temporary folder, brings them into a window by
 * a drop, a tile click or load_image, and compares single pixels of the area's modified image.
 * display_pixel_at_scene finds such a pixel from the view's current transform, so the image has to
 * be redrawn after a change of zoom or centre before it is asked. Loading and layout may finish
 * later, which is why many checks poll with the QTRY macros. Every case builds its own window, so
 * no window state passes between them.
 */
#include "bl_test_main.h"
#include "relay_fixture.h"
#include "window_fixture.h"

#include "prompt_ui/ref_image_bar.h"
#include "dam/thumbnail_button_events.h"
#include "prompt_ui/widget_reference.h"
#include "dam/widget_thumbnail.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/graphics_view_navigation.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/palette.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>

namespace {

// 40 x 30, grey, with a green last column and a blue last row.
QString write_marked_png(const QString& path)
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(qRgb(128, 128, 128));
    for (int y = 0; y < 30; ++y)
        image.setPixel(39, y, qRgb(0, 200, 0));
    // Stops at x = 38, so the corner pixel (39, 29) stays green and belongs to the column, not the
    // row.
    for (int x = 0; x < 39; ++x)
        image.setPixel(x, 29, qRgb(0, 0, 200));
    image.save(path);
    return path;
}

QString write_solid_png(const QString& path, QRgb colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path);
    return path;
}

// Callers check the result with QVERIFY themselves, because that macro returns only from the
// function it stands in and the pointer is dereferenced right after.
std::unique_ptr<MainWindow> shown_window()
{
    return bl::test::make_shown_window(QSize(1100, 800));
}

// The display pixel whose sample lies just right of and below the scene point, as the view samples.
QRgb display_pixel_at_scene(MainWindow& window, QPointF scene)
{
    QGraphicsView* view = window.image_view().area()->view->view;
    const QImage& display = window.image_view().area()->modified;
    // Scene units per display pixel: the view's scale counts logical pixels, so it is divided by
    // the device pixel ratio as well. At a scale of 8 and a ratio of 2, one display pixel covers
    // 1/16 of a picture pixel.
    const double scale = 1.0 / view->transform().m11() / display.devicePixelRatio();
    const QPointF offset = view->mapToScene(QPoint(0, 0));
    // Display pixel p samples the scene at offset + p * scale, and ceil gives the first sample at
    // or past the point. With offset 0 and scale 0.125, x = 20.5 gives pixel 164, whose sample is
    // exactly 20.5.
    const QPoint p(int(std::ceil((scene.x() - offset.x()) / scale)), int(std::ceil((scene.y() - offset.y()) / scale)));
    // Also true for a null image, whose rectangle is empty. The 0 returned is fully transparent,
    // so it can't equal an opaque qRgb colour, and a comparison made too early fails or is polled
    // again.
    if (!display.rect().contains(p))
        return 0;
    return display.pixel(p);
}

// Reads the tile list afresh on each call and gives nullptr while the name is absent, so it can be
// polled until the folder row has caught up.
widget_thumbnail* tile_named(MainWindow& window, const QString& name)
{
    for (widget_thumbnail* t : window.folder().local_row_tiles())
        if (QFileInfo(t->path).fileName() == name)
            return t;
    return nullptr;
}

} // namespace

// Qt Test runs the private slots as separate cases; a slot with the suffix _data fills the table
// of rows for the slot of the same name, which then runs once per row.
class test_window_display : public QObject
{
    Q_OBJECT

private slots:
    // Until the start-up chain has run, nothing is drawn; then the shown picture is.
    void waits_for_the_view()
    {
        QTemporaryDir dir;
        auto window = bl::test::make_main_window();
        window->resize(1100, 800);
        // Called before show(), this must leave the image null.
        window->update_image();
        QVERIFY(window->image_view().area()->modified.isNull());
        window->show();
        QTRY_VERIFY(window->image_view().ready());
        bl::test::drop_on_view(*window, write_marked_png(dir.filePath("m.png")));
        QCOMPARE(display_pixel_at_scene(*window, {20.5, 15.5}), qRgb(128, 128, 128));
    }

    void empty_input_is_black()
    {
        auto window = shown_window();
        QVERIFY(window);
        window->update_image();
        const QImage& view = window->image_view().area()->modified;
        QVERIFY(!view.isNull());
        QCOMPARE(view.pixel(0, 0), 0xFF000000u);
        // Two opposite corners are read, so a fill that stops short of the last row or column is
        // noticed.
        QCOMPARE(view.pixel(view.width() - 1, view.height() - 1), 0xFF000000u);
        const QImage& nav = window->image_view().area()->navigation_image;
        QVERIFY(!nav.isNull());
        QCOMPARE(nav.pixel(nav.width() / 2, nav.height() / 2), 0xFF000000u);
    }

    void last_row_and_column_and_background()
    {
        QTemporaryDir dir;
        auto window = shown_window();
        QVERIFY(window);
        bl::test::drop_on_view(*window, write_marked_png(dir.filePath("m.png")));
        // Large pixels around the bottom-right corner: the last column and row are drawn, the
        // background lies beyond them (the whole picture fits the view at this zoom).
        window->image_view().area()->view->set_zoom_level(8);
        window->image_view().area()->view->view->centerOn(39, 29);
        // Redraws for the new zoom and centre; the probes below compute their positions from the
        // new transform and would otherwise read an image made for the old one.
        window->update_image();
        // Scene x = 39.5 lies in column 39, the last of 40, and y = 28.5 in row 28. The next
        // probes move to row 29 (blue), to column 38 (the last grey one) and to x = 40.5, just
        // beyond the picture.
        QCOMPARE(display_pixel_at_scene(*window, {39.5, 28.5}), qRgb(0, 200, 0));
        QCOMPARE(display_pixel_at_scene(*window, {37.5, 29.5}), qRgb(0, 0, 200));
        QCOMPARE(display_pixel_at_scene(*window, {38.5, 28.5}), qRgb(128, 128, 128));
        QCOMPARE(display_pixel_at_scene(*window, {40.5, 28.5}), window->image_view().background().rgb());
        // The navigator shows the picture too.
        const QImage& nav = window->image_view().area()->navigation_image;
        const QPoint nav_centre = window->image_view().zoom_navigator()->navigation->mapFromScene(QPointF(20.5, 15.5));
        QCOMPARE(nav.pixel(nav_centre), qRgb(128, 128, 128));
    }

    // A file opened from the bar or arriving in the folder is drawn, not only loaded.
    void picked_and_arriving_files_are_drawn_data()
    {
        QTest::addColumn<bool>("arriving");
        QTest::newRow("tile click") << false;
        QTest::newRow("new file in the folder") << true;
    }

    void picked_and_arriving_files_are_drawn()
    {
        QFETCH(bool, arriving);
        QTemporaryDir dir;
        write_solid_png(dir.filePath("a.png"), qRgb(200, 40, 40));
        auto window = shown_window();
        QVERIFY(window);
        bl::test::drop_on_view(*window, dir.filePath("a.png"));
        QCOMPARE(display_pixel_at_scene(*window, {20.5, 15.5}), qRgb(200, 40, 40));

        // Written only after a.png is on display, so the window meets it as a new file. In the
        // arriving row nothing else is done: the new file alone has to replace the shown picture.
        write_solid_png(dir.filePath("b.png"), qRgb(40, 40, 200));
        if (!arriving) {
            widget_thumbnail* tile = nullptr;
            // The assignment sits inside the polled expression, so the tile found by the last
            // attempt is the one clicked below.
            QTRY_VERIFY((tile = tile_named(*window, "b.png")));
            QTest::mouseClick(tile->click_area(), Qt::LeftButton);
        }
        QTRY_COMPARE(QFileInfo(window->image_view().shown_file()).fileName(), QStringLiteral("b.png"));
        // Compared without polling: once b.png is reported as the shown file, its pixels must
        // already be in the display image.
        QCOMPARE(display_pixel_at_scene(*window, {20.5, 15.5}), qRgb(40, 40, 200));
    }

    // A reference slot's "Show in View" puts its picture into the view with "Close Ref View",
    // which brings the main image back.
    void reference_shown_in_the_view()
    {
        QTemporaryDir dir;
        // Declared before the window, so it is destroyed after it.
        bl::test::relay_fixture relay;
        auto window = bl::test::make_main_window(relay.stored());
        window->resize(1100, 800);
        window->show();
        QTRY_VERIFY(window->image_view().ready());
        // A model that takes reference pictures gives the slots.
        relay.sign_in(*window);
        bl::test::drop_on_view(*window, write_solid_png(dir.filePath("main.png"), qRgb(200, 40, 40)));
        // Outside the project folder, where it would arrive as a newcomer.
        QTemporaryDir elsewhere;
        // 80 x 20 against the main picture's 40 x 30, so the scene rectangle alone tells which of
        // the two is in the view.
        QImage reference(80, 20, QImage::Format_RGB32);
        reference.fill(qRgb(30, 160, 60));
        QVERIFY(reference.save(elsewhere.filePath("ref.png")));
        widget_reference* slot = window->ref_bar()->slotAt(0);
        QVERIFY(slot);
        // The drag events keep only a pointer to this object, so it has to outlive both sendEvent
        // calls.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(elsewhere.filePath("ref.png"))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slot, &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slot, &drop);
        QTRY_VERIFY(slot->hasImage());

        bl::test::show_reference_in_view(slot);
        // The index of the slot used above; -1, checked after the button click, means that no
        // reference is shown.
        QCOMPARE(window->image_view().shown_reference(), 0);
        QVERIFY(window->image_view().close_reference_view_button()->isVisible());
        QTRY_COMPARE(window->image_view().area()->view->view->sceneRect(), QRectF(0, 0, 80, 20));
        // Fitted to the reference, not to the main picture's extent.
        QGraphicsView* view = window->image_view().area()->view->view;
        // The reference's 80 columns times the view's scale must fit the viewport width, with one
        // pixel allowed for rounding. Polled because the fit may come after the picture.
        QTRY_VERIFY(80 * view->transform().m11() <= view->viewport()->width() + 1);
        // x = 40.5 lies outside the 40 wide main picture, so a view still drawing that one can't
        // pass.
        QTRY_COMPARE(display_pixel_at_scene(*window, {40.5, 10.5}), qRgb(30, 160, 60));

        QTest::mouseClick(window->image_view().close_reference_view_button(), Qt::LeftButton);
        QCOMPARE(window->image_view().shown_reference(), -1);
        QVERIFY(!window->image_view().close_reference_view_button()->isVisible());
        QTRY_COMPARE(window->image_view().area()->view->view->sceneRect(), QRectF(0, 0, 40, 30));
        QTRY_COMPARE(display_pixel_at_scene(*window, {20.5, 15.5}), qRgb(200, 40, 40));
    }

    // The window's checkerboard of 40 px squares lies under the view and the navigator.
    void checkerboard_under_both_views()
    {
        auto window = shown_window();
        QVERIFY(window);
        for (const QImage& texture : {window->image_view().area()->view->view->background_texture,
                                      window->image_view().zoom_navigator()->navigation->background_texture}) {
            // One repeat of the pattern is two by two squares of 40 px. The probes at 10 and 50
            // fall into the first and second square of each direction, and the colour must change
            // along both.
            QCOMPARE(texture.size(), QSize(80, 80));
            QCOMPARE(texture.pixel(10, 10), QColor(ui_color::checker_dark).rgb());
            QCOMPARE(texture.pixel(50, 10), QColor(ui_color::checker_light).rgb());
            QCOMPARE(texture.pixel(10, 50), QColor(ui_color::checker_light).rgb());
        }
    }

    void region_recomputes_only_its_rectangle()
    {
        QTemporaryDir dir;
        auto window = shown_window();
        QVERIFY(window);
        window->load_image(write_marked_png(dir.filePath("m.png")));
        window->update_image();
        QImage& view = window->image_view().area()->modified;
        // A marker colour that appears nowhere in the test picture; a pixel that still has it was
        // not recomputed.
        view.fill(0xFF123456u);
        QVERIFY(view.width() > 40 && view.height() > 20);
        // Covers x 10 to 29 and y 5 to 14, so (15, 10) is inside, (35, 10) is right of it and (15,
        // 18) below it.
        const QRect region(10, 5, 20, 10);
        window->update_image(region);
        // The region is in logical pixels but the image in device pixels: at a ratio of 2, the
        // probe (15, 10) reads pixel (30, 20).
        const double d = view.devicePixelRatio();
        QVERIFY(view.pixel(int(15 * d), int(10 * d)) != 0xFF123456u);
        QCOMPARE(view.pixel(int(35 * d), int(10 * d)), 0xFF123456u);
        QCOMPARE(view.pixel(int(15 * d), int(18 * d)), 0xFF123456u);
    }

    void table_allocated_once_and_identity_without_profile()
    {
        QTemporaryDir dir;
        auto window = shown_window();
        QVERIFY(window);
        // The address is kept, not the contents: the same pointer after a load and two updates
        // shows that the table was refilled in place.
        const std::uint32_t* table = window->image_view().lut().entries();
        window->load_image(write_marked_png(dir.filePath("m.png")));
        window->update_icc_lut();
        window->update_icc_lut();
        QCOMPARE(window->image_view().lut().entries(), table);
        if (window->image_view().has_display_profile())
            QSKIP("this display has a colour profile");
        // The packed 24-bit colour is the index, and the entry is the same colour with full alpha,
        // so without a profile the table changes nothing.
        QCOMPARE(table[0x123456], 0xFF123456u);
        window->sidebars().icc_button_widget()->setChecked(false);
        window->update_image();
        // A deep copy, so the next update_image can't alter the pixels being compared. With an
        // identity table, switching the button on must give the same image as off.
        const QImage without = window->image_view().area()->modified.copy();
        window->sidebars().icc_button_widget()->setChecked(true);
        window->update_image();
        QCOMPARE(window->image_view().area()->modified, without);
    }
};

// The .moc include after this is needed because a Q_OBJECT class is defined in a .cpp file;
// without it the class's meta-object code would be missing at link time.
BL_TEST_MAIN(test_window_display)
#include "test_window_display.moc"
