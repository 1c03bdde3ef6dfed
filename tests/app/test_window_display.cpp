#include "bl_test_main.h"
#include "window_fixture.h"

#include "widget_thumbnail.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/graphics_view_navigation.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_image_area.h"

#include <QTemporaryDir>

#include <cmath>

namespace {

// 40 x 30, grey, with a green last column and a blue last row.
QString write_marked_png(const QString& path)
{
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(qRgb(128, 128, 128));
    for (int y = 0; y < 30; ++y)
        image.setPixel(39, y, qRgb(0, 200, 0));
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

std::unique_ptr<MainWindow> shown_window()
{
    return bl::test::make_shown_window(QSize(1100, 800));
}

// The display pixel whose sample lies just right of and below the scene point, as the view samples.
QRgb display_pixel_at_scene(MainWindow& window, QPointF scene)
{
    QGraphicsView* view = window.image_area->view->view;
    const QImage& display = window.image_area->modified;
    const double scale = 1.0 / view->transform().m11() / display.devicePixelRatio();
    const QPointF offset = view->mapToScene(QPoint(0, 0));
    const QPoint p(int(std::ceil((scene.x() - offset.x()) / scale)), int(std::ceil((scene.y() - offset.y()) / scale)));
    if (!display.rect().contains(p))
        return 0;
    return display.pixel(p);
}

} // namespace

class test_window_display : public QObject
{
    Q_OBJECT

private slots:
    void waits_for_the_view()
    {
        QTemporaryDir dir;
        auto window = shown_window();
        QVERIFY(window);
        window->load_image(write_marked_png(dir.filePath("m.png")));
        window->view_ready = false;
        window->image_area->modified = {};
        window->update_image();
        QVERIFY(window->image_area->modified.isNull());
        window->view_ready = true;
        window->view_update_blocked = true;
        window->update_image();
        QVERIFY(window->image_area->modified.isNull());
        window->view_update_blocked = false;
        window->update_image();
        QVERIFY(!window->image_area->modified.isNull());
    }

    void empty_input_is_black()
    {
        auto window = shown_window();
        QVERIFY(window);
        window->setup_main_view(MainViewKind::none, QString());
        window->view_ready = true;
        window->update_image();
        const QImage& view = window->image_area->modified;
        QVERIFY(!view.isNull());
        QCOMPARE(view.pixel(0, 0), 0xFF000000u);
        QCOMPARE(view.pixel(view.width() - 1, view.height() - 1), 0xFF000000u);
        const QImage& nav = window->image_area->navigation_image;
        QVERIFY(!nav.isNull());
        QCOMPARE(nav.pixel(nav.width() / 2, nav.height() / 2), 0xFF000000u);
    }

    void last_row_and_column_and_background()
    {
        QTemporaryDir dir;
        auto window = shown_window();
        QVERIFY(window);
        window->view_ready = true;
        window->load_image(write_marked_png(dir.filePath("m.png")));
        // Large pixels around the bottom-right corner: the last column and row are drawn, the
        // background lies beyond them.
        window->image_area->view->set_zoom_level(10);
        window->image_area->view->view->centerOn(39, 29);
        window->update_image();
        QCOMPARE(display_pixel_at_scene(*window, {39.5, 28.5}), qRgb(0, 200, 0));
        QCOMPARE(display_pixel_at_scene(*window, {37.5, 29.5}), qRgb(0, 0, 200));
        QCOMPARE(display_pixel_at_scene(*window, {38.5, 28.5}), qRgb(128, 128, 128));
        QCOMPARE(display_pixel_at_scene(*window, {40.5, 28.5}), window->view_background_color.rgb());
        // The navigator shows the picture too.
        const QImage& nav = window->image_area->navigation_image;
        const QPoint nav_centre = window->navigator->navigation->mapFromScene(QPointF(20.5, 15.5));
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
        window->newcomer_timer.stop();
        window->do_load_image(dir.filePath("a.png"), false);
        QCOMPARE(display_pixel_at_scene(*window, {20.5, 15.5}), qRgb(200, 40, 40));

        write_solid_png(dir.filePath("b.png"), qRgb(40, 40, 200));
        if (arriving) {
            window->newcomer_detector(false);
        } else {
            window->update_thumbnail_bar();
            widget_thumbnail* tile = nullptr;
            for (widget_thumbnail* t : window->local_row_tiles())
                if (QFileInfo(t->path).fileName() == QLatin1String("b.png"))
                    tile = t;
            QVERIFY(tile && tile->on_click);
            tile->on_click(tile->path);
        }
        QCOMPARE(QFileInfo(window->main_view_file).fileName(), QStringLiteral("b.png"));
        QCOMPARE(display_pixel_at_scene(*window, {20.5, 15.5}), qRgb(40, 40, 200));
    }

    void region_recomputes_only_its_rectangle()
    {
        QTemporaryDir dir;
        auto window = shown_window();
        QVERIFY(window);
        window->view_ready = true;
        window->load_image(write_marked_png(dir.filePath("m.png")));
        window->update_image();
        QImage& view = window->image_area->modified;
        view.fill(0xFF123456u);
        QVERIFY(view.width() > 40 && view.height() > 20);
        const QRect region(10, 5, 20, 10);
        window->update_image(region);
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
        window->view_ready = true;
        const std::uint32_t* table = window->icc_lut.entries();
        window->load_image(write_marked_png(dir.filePath("m.png")));
        window->update_icc_lut();
        window->update_icc_lut();
        QCOMPARE(window->icc_lut.entries(), table);
        if (window->view_display_profile)
            QSKIP("this display has a colour profile");
        QCOMPARE(table[0x123456], 0xFF123456u);
        window->icc_button->setChecked(false);
        window->update_image();
        const QImage without = window->image_area->modified.copy();
        window->icc_button->setChecked(true);
        window->update_image();
        QCOMPARE(window->image_area->modified, without);
    }
};

BL_TEST_MAIN(test_window_display)
#include "test_window_display.moc"
