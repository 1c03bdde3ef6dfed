/*
 * Exercises the image view's tools through a main window: adjustments, brush and eraser, text,
 * selection, zoom, background menu and watermark. Most tests drop a grey picture on the view, set
 * zoom and centre, send mouse input at viewport points and read the result from the drawing layer,
 * in image pixels, or from the displayed image, in viewport pixels. Marker colours painted over
 * the displayed image reveal which parts were computed again. Dialogs and popup menus are answered
 * by static scripts, which cleanup() resets after each test.
 */
#include "bl_test_main.h"
#include "scripted_boxes.h"
#include "view_input.h"
#include "window_fixture.h"
#include "window_view_test_access.h"

#include "app/textedit.h"
#include "app/widget_ai_watermark.h"
#include "app/widget_watermark_corner.h"

#include "vel/ui/button_dark_flat.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/fader_long_round.h"
#include "vel/ui/graphics_view.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/navigator_zoom_widget_2.h"
#include "vel/ui/view_widget.h"
#include "vel/ui/widget_fold.h"
#include "vel/ui/widget_image_area.h"

#include <QCursor>
#include <QFile>
#include <QMenu>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QWheelEvent>

namespace {

using bl::test::move_over_view;
using bl::test::press_view;
using bl::test::release_view;
using bl::test::show_at;
using bl::test::view_point;
using bl::test::viewport_of;

// An unadjusted picture is displayed as the same 128 grey, so the tests can compare with that
// value exactly. The path is returned so that the call can be nested in show_file().
QString write_grey_png(const QString& path, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(qRgb(128, 128, 128));
    image.save(path);
    return path;
}

// For tests that need real geometry and mouse input; those that just use faders, buttons and
// settings make do with make_main_window().
std::unique_ptr<MainWindow> shown_window()
{
    return bl::test::make_shown_window(QSize(1200, 900));
}

// Shows the file in the view as the user does, dropped from outside.
void show_file(MainWindow& window, const QString& path)
{
    bl::test::drop_on_view(window, path);
}

// Takes image pixels, not viewport pixels. An alpha of 0 means that nothing is drawn there.
int alpha_at(const MainWindow& window, int x, int y)
{
    return qAlpha(window.image_view().drawing().pixel(x, y));
}

// A label chosen in the chooser's popup, as the user does; an empty path chooses "None".
void choose_label(MainWindow& window, const QString& path)
{
    for (QPushButton* button : window.image_view().watermark_menu()->get_buttons()) {
        // The "None" entry is not a widget_ai_watermark, so the cast gives null for it. An empty
        // path therefore picks the first entry that fails the cast, and any other path needs an
        // entry with exactly that path.
        auto* entry = qobject_cast<widget_ai_watermark*>(button);
        if (path.isEmpty() ? !entry : entry && entry->path == path)
            return button->click();
    }
    // QFAIL returns from this helper only. The calling test goes on running, but it is recorded as
    // failed.
    QFAIL(qPrintable("no label entry " + path));
}

// The Adjustments section's reset button in its header.
QAbstractButton* reset_button(MainWindow& window)
{
    // The button is found by its tooltip, so a change of that text has to be made here too. Null
    // is returned if none matches, which the caller checks.
    for (QAbstractButton* button : window.image_view().adjustments_section()->findChildren<QAbstractButton*>())
        if (button->toolTip() == QLatin1String("Resets the sliders to their default values."))
            return button;
    return nullptr;
}

// The displayed image is overwritten without telling the view. A pixel that still has the marker
// later was not computed again, and one that lost it was.
void fill_display(MainWindow& window, QRgb marker)
{
    window.image_view().area()->modified.fill(marker);
}

} // namespace

// The temporary directory is shared by all tests of the class. Each test writes its picture anew
// before showing it, so a name used twice, such as b.png, is simply overwritten.
class test_window_view_tools : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Qt Test calls this after each test and data row. These three values are static and would
    // outlive the window; the menu script in clicks() even refers to local variables of that test,
    // so it must not stay set.
    void cleanup()
    {
        vel::message_box::scripted_answer = {};
        vel::message_box::scripted_menu_answer = {};
        vel::graphics_view::spacebar_pressed() = false;
    }

    // Switching x8 on divides the fader value by 8 and switching it off multiplies it by 8: 800
    // becomes 100, and -1000 becomes -8000. The labels follow, with contrast going from 0.5 and
    // 1.5 to 0.5 / 8 = 0.0625 and 1.5 * 8 = 12. Chroma at or below 0 is the exception, where both
    // value and labels stay.
    void x8_buttons_data()
    {
        QTest::addColumn<int>("fader");
        QTest::addColumn<bool>("start_checked");
        QTest::addColumn<int>("start_value");
        QTest::addColumn<int>("end_value");
        QTest::addColumn<QList<float>>("labels");
        QTest::newRow("contrast on") << 0 << false << 800 << 100 << QList<float>{0.0625f, 1, 12};
        QTest::newRow("contrast off") << 0 << true << 100 << 800 << QList<float>{0.5f, 1, 1.5f};
        QTest::newRow("chroma on") << 1 << false << 800 << 100 << QList<float>{0, 1, 16};
        QTest::newRow("chroma off") << 1 << true << 100 << 800 << QList<float>{0, 1, 2};
        QTest::newRow("chroma at or below 0 unchanged") << 1 << false << -400 << -400 << QList<float>{0, 1, 2};
        QTest::newRow("luminance on") << 2 << false << 8000 << 1000 << QList<float>{-8, 0, 8};
        QTest::newRow("luminance off") << 2 << true << -1000 << -8000 << QList<float>{-1, 0, 1};
    }

    void x8_buttons()
    {
        QFETCH(int, fader);
        QFETCH(bool, start_checked);
        QFETCH(int, start_value);
        QFETCH(int, end_value);
        QFETCH(QList<float>, labels);
        auto window = bl::test::make_main_window();
        vel::fader_long_round* faders[] = {window->image_view().faders()[0], window->image_view().faders()[1], window->image_view().faders()[2]};
        vel::button_dark_flat* buttons[] = {window->image_view().x8_buttons()[0], window->image_view().x8_buttons()[1],
                                            window->image_view().x8_buttons()[2]};
        vel::fader_long_round* f = faders[fader];
        // The button gets its start state before the fader gets its value, so the click below is
        // the one toggle that can rescale the start value.
        buttons[fader]->setChecked(start_checked);
        f->setValue_float(float(start_value), false);
        buttons[fader]->click();
        QCOMPARE(buttons[fader]->isChecked(), !start_checked);
        QCOMPARE(f->value(), end_value);
        QCOMPARE((QList<float>{f->display_low, f->display_mid, f->display_high}), labels);
    }

    // Covers two ways back to the neutral state: the section's reset button, and the arrival of
    // another picture, which also drops the selection, the label and the drawing.
    void adjustments_reset_and_new_image()
    {
        auto window = shown_window();
        QVERIFY(window);
        show_file(*window, write_grey_png(dir.filePath("a.png"), {200, 150}));
        for (auto* x8 : {window->image_view().x8_buttons()[0], window->image_view().x8_buttons()[1], window->image_view().x8_buttons()[2]})
            x8->setChecked(true);
        window->image_view().faders()[0]->setValue_float(300, false);
        window->image_view().faders()[1]->setValue_float(200, false);
        window->image_view().faders()[2]->setValue_float(-900, false);
        window->update_image();
        // The marker makes sure that the grey found further down comes from a computation set off
        // by the reset click, not from the earlier update_image().
        fill_display(*window, 0xFFFF00FFu);
        QAbstractButton* reset = reset_button(*window);
        QVERIFY(reset);
        reset->click();
        for (auto* x8 : {window->image_view().x8_buttons()[0], window->image_view().x8_buttons()[1], window->image_view().x8_buttons()[2]})
            QVERIFY(!x8->isChecked());
        for (auto* f : {window->image_view().faders()[0], window->image_view().faders()[1], window->image_view().faders()[2]})
            QCOMPARE(f->value(), 0);
        // 1.5 is the upper label of the plain contrast range; with x8 still in force it would be
        // 12.
        QCOMPARE(window->image_view().faders()[0]->display_high, 1.5f);
        // Recomputed at once, with the grey image as it is.
        const QPoint centre = view_point(*window, {100, 75});
        QCOMPARE(window->image_view().area()->modified.pixel(centre), qRgb(128, 128, 128));

        // A new image starts without adjustments, selection, label or drawing.
        window->image_view().faders()[2]->setValue_float(500, false);
        // The selection is 40 of 200 pixels wide, a fraction of 0.2, which the check below tells
        // apart from the full width of 1.
        bl::test::draw_selection(*window, QRect(20, 15, 40, 30));
        QVERIFY(window->image_view().selection().rect.width() < 0.5);
        // The label is chosen in the chooser's popup, as the user does.
        const QList<QPushButton*> labels = window->image_view().watermark_menu()->get_buttons();
        QVERIFY(labels.size() > 1);
        labels[1]->click();
        QVERIFY(!window->image_view().watermark().isNull());
        // The chooser's caption is empty while a label is chosen and reads "None" otherwise, as
        // the check after the second picture shows.
        QVERIFY(window->image_view().watermark_menu()->caption.isEmpty());
        window_view_test_access::drawing_layer(window->image_view()).fill(0xFFFF0000u);
        show_file(*window, write_grey_png(dir.filePath("b.png"), {120, 90}));
        QCOMPARE(window->image_view().faders()[2]->value(), 0);
        // The rectangle is kept in fractions of the picture, so (0, 0, 1, 1) selects all of it.
        QCOMPARE(window->image_view().selection().rect, QRectF(0, 0, 1, 1));
        QVERIFY(window->image_view().watermark().isNull());
        QVERIFY(window->image_view().watermark_file().isEmpty());
        QCOMPARE(window->image_view().watermark_menu()->caption, QStringLiteral("None"));
        // A missing layer and a fully transparent one both count as no drawing.
        QVERIFY(window->image_view().drawing().isNull() || alpha_at(*window, 5, 5) == 0);
    }

    // The first window writes the settings and a second one starts from given values. Buttons and
    // faders share their index order, contrast, chroma, luminance, and the keys must match the
    // stored spelling, "slider_constrast" included.
    void fader_settings_round_trip()
    {
        {
            auto window = bl::test::make_main_window();
            window->image_view().x8_buttons()[1]->setChecked(true);
            window->image_view().faders()[0]->setValue_float(250, false);
            bl::test::clear_startup_save_flag();
            window->save_settings();
        }
        QSettings settings;
        QCOMPARE(settings.value("cb_multiply_chroma").toBool(), true);
        QCOMPARE(settings.value("cb_multiply_contrast").toBool(), false);
        QCOMPARE(settings.value("slider_constrast").toFloat(), 250.0f);
        auto window = bl::test::make_main_window(
            {{"cb_multiply_luminance", true}, {"slider_chroma", 0.0f}, {"settings_reopen", false}});
        QVERIFY(window->image_view().x8_buttons()[2]->isChecked());
        // The chroma button has to come up unchecked although the first window saved it as
        // checked, since the second window's values do not switch it on.
        QVERIFY(!window->image_view().x8_buttons()[1]->isChecked());
    }

    // Text, brush and eraser exclude each other, and the cursor over the image follows the active
    // tool.
    void tools_switch_each_other_off()
    {
        auto window = shown_window();
        QVERIFY(window);
        window->image_view().text_tool()->click();
        QCOMPARE(window->image_view().area()->cursor().shape(), Qt::IBeamCursor);
        // (-1, -1) stands for no text position chosen yet; it lies outside any picture and cannot
        // be mistaken for a click.
        QCOMPARE(window->image_view().pending_text_position(), QPointF(-1, -1));
        // The entry panel is opened by hand, so that the brush has something to hide when it takes
        // over.
        window->image_view().text_entry_panel()->show();
        window->image_view().brush_tool()->click();
        QVERIFY(!window->image_view().text_tool()->isChecked());
        QVERIFY(window->image_view().text_entry_panel()->isHidden());
        QCOMPARE(window->image_view().area()->cursor().shape(), Qt::CrossCursor);
        window->image_view().eraser_tool()->click();
        QVERIFY(!window->image_view().brush_tool()->isChecked());
        QCOMPARE(window->image_view().area()->cursor().shape(), Qt::CrossCursor);
        // A second click on the active tool switches it off. The area must then have no cursor of
        // its own, which is what the cleared attribute tells.
        window->image_view().eraser_tool()->click();
        QVERIFY(!window->image_view().area()->testAttribute(Qt::WA_SetCursor));
    }

    // Only an explicit Yes may clear the drawing. NoButton stands for a box closed without an
    // answer and must count as No.
    void reset_drawing_data()
    {
        QTest::addColumn<QMessageBox::StandardButton>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("yes") << QMessageBox::Yes << true;
        QTest::newRow("no") << QMessageBox::No << false;
        QTest::newRow("dismissed") << QMessageBox::NoButton << false;
    }

    void reset_drawing()
    {
        QFETCH(QMessageBox::StandardButton, answer);
        QFETCH(bool, cleared);
        auto window = shown_window();
        QVERIFY(window);
        show_file(*window, write_grey_png(dir.filePath("r.png"), {100, 100}));
        window->update_image();
        // The layer is filled directly, which makes the later alpha exactly 255 or 0 without
        // depending on the brush.
        window_view_test_access::drawing_layer(window->image_view()).fill(0xFFFF0000u);
        window->image_view().brush_tool()->click();
        scripted_boxes boxes({answer});
        window->image_view().reset_drawing_tool()->click();
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes[0].title, QStringLiteral("Reset Drawing?"));
        // The brush is switched off in all three rows, whatever the answer was.
        QVERIFY(!window->image_view().brush_tool()->isChecked());
        QCOMPARE(alpha_at(*window, 50, 50), cleared ? 0 : 255);
    }

    // The brush keeps its size on the screen, so its radius in image pixels is 5 divided by the
    // zoom: 5 at 100 % and 10 at 50 %. At 1000 % that would be 0.5, and 1 is expected instead.
    void brush_radius_data()
    {
        QTest::addColumn<float>("zoom");
        QTest::addColumn<int>("radius");
        QTest::newRow("100 %") << 1.0f << 5;
        QTest::newRow("50 %") << 0.5f << 10;
        QTest::newRow("1000 %") << 10.0f << 1;
    }

    void brush_radius()
    {
        QFETCH(float, zoom);
        QFETCH(int, radius);
        auto window = shown_window();
        QVERIFY(window);
        show_file(*window, write_grey_png(dir.filePath("b.png"), {200, 200}));
        window->image_view().brush_tool()->click();
        show_at(*window, zoom, {100.5, 100.5});
        window->update_image();
        const QPoint at = view_point(*window, {100.5, 100.5});
        // The viewport point is rounded to whole pixels, and at 50 % one of them spans two image
        // pixels. Mapping it back gives the image pixel that the brush is centred on.
        const QPointF scene = window->image_view().area()->view->view->mapToScene(at);
        const int cx = int(std::lround(scene.x()));
        const int cy = int(std::lround(scene.y()));
        // A press and release at the same place must already leave a dot, without any movement.
        press_view(*window, at);
        release_view(*window, at);
        QCOMPARE(alpha_at(*window, cx, cy), 255);
        QCOMPARE(qRed(window->image_view().drawing().pixel(cx, cy)), 255);
        // A radius of 5 must paint at distance 3 and leave distance 6 empty; the pixels between
        // are not checked because the edge may be soft. For a radius of 1 the inner distance would
        // be -1, so that check is left out.
        if (radius > 1)
            QVERIFY(alpha_at(*window, cx + radius - 2, cy) > 0);
        QCOMPARE(alpha_at(*window, cx + radius + 1, cy), 0);
        QCOMPARE(alpha_at(*window, cx, cy - radius - 1), 0);
    }

    // At zoom 1 one viewport pixel is one image pixel, so distances in the view and in the drawing
    // layer are the same.
    void eraser_space_and_repaint_area()
    {
        auto window = shown_window();
        QVERIFY(window);
        show_file(*window, write_grey_png(dir.filePath("e.png"), {300, 300}));
        show_at(*window, 1, {150, 150});
        window->update_image();
        window_view_test_access::drawing_layer(window->image_view()).fill(0xFFFF0000u);
        window->update_image();

        // The eraser clears the pixels under its centre completely.
        window->image_view().eraser_tool()->click();
        const QPoint at = view_point(*window, {150, 150});
        const QPoint far = view_point(*window, {240, 150});
        // The marker goes in after the red layer has been displayed, so just the eraser's own
        // update can replace it.
        fill_display(*window, 0xFF00FF00u);
        press_view(*window, at);
        release_view(*window, at);
        // The whole pixel must be 0, colour included, not just its alpha. 27 pixels further right
        // the layer must still be opaque, which bounds the eraser's size.
        QCOMPARE(window->image_view().drawing().pixel(150, 150), 0u);
        QCOMPARE(alpha_at(*window, 150 + 27, 150), 255);
        // Only the stroke's rectangle was computed again.
        QCOMPARE(window->image_view().area()->modified.pixel(far), 0xFF00FF00u);
        QVERIFY(window->image_view().area()->modified.pixel(at) != 0xFF00FF00u);

        // With the space bar held a drag draws nothing.
        window->image_view().brush_tool()->click();
        window_view_test_access::drawing_layer(window->image_view()).fill(0u);
        // The flag is set directly in place of a key press, and cleanup() clears it again.
        vel::graphics_view::spacebar_pressed() = true;
        const QPoint start = view_point(*window, {100, 100});
        press_view(*window, start);
        move_over_view(*window, start + QPoint(40, 0), Qt::LeftButton);
        release_view(*window, start + QPoint(40, 0));
        // The samples run from x = 90 to 145 and so cover the whole drag from 100 to 140 with some
        // room at both ends.
        for (int x = 90; x < 150; x += 5)
            QCOMPARE(alpha_at(*window, x, 100), 0);
    }

    // A release counts as a click while the horizontal and vertical distances add up to less than
    // 10. (5, 4) gives 9 and (5, 5) gives 10. The straight-line distance would not fit, as (5, 5)
    // is only about 7.1 long but no click, while (-9, 0) is 9 long and is one.
    void clicks_data()
    {
        QTest::addColumn<QPoint>("moved");
        QTest::addColumn<bool>("click");
        QTest::newRow("9 px") << QPoint(5, 4) << true;
        QTest::newRow("9 px diagonal back") << QPoint(-9, 0) << true;
        QTest::newRow("10 px") << QPoint(5, 5) << false;
    }

    // The same limit is tested on both buttons: a left click with the text tool opens the entry
    // panel, and a right click opens the background menu.
    void clicks()
    {
        QFETCH(QPoint, moved);
        QFETCH(bool, click);
        auto window = shown_window();
        QVERIFY(window);
        show_file(*window, write_grey_png(dir.filePath("c.png"), {400, 300}));
        window->image_view().text_tool()->click();
        const QPoint at = view_point(*window, {200, 150});
        press_view(*window, at);
        release_view(*window, at + moved);
        QCOMPARE(window->image_view().text_entry_panel()->isVisible(), click);

        QStringList menu_entries;
        // The script notes the entries of the menu it is given and returns null, which chooses
        // nothing. A list that stays empty means that no menu was opened.
        vel::message_box::scripted_menu_answer = [&](QMenu* menu) -> QAction* {
            for (QAction* action : menu->actions())
                menu_entries << action->text();
            return nullptr;
        };
        window->image_view().text_tool()->setChecked(false);
        press_view(*window, at, Qt::RightButton);
        release_view(*window, at + moved, Qt::RightButton);
        QCOMPARE(!menu_entries.isEmpty(), click);
        // first() must not be called on an empty list, which is what the row without a click
        // leaves.
        if (click)
            QCOMPARE(menu_entries.first(), QStringLiteral("White"));
    }

    void background_menu_custom_colour()
    {
        // The custom colour as the settings dialog stored it.
        auto window = bl::test::make_shown_window(QSize(1200, 900), {{"view_background_color_custom", QColor(10, 20, 30)}});
        QVERIFY(window);
        // With a custom colour stored, its entry is the last one of the menu, so this script picks
        // it.
        vel::message_box::scripted_menu_answer = [](QMenu* menu) { return menu->actions().last(); };
        const QPoint at = view_point(*window, {0, 0}) + QPoint(5, 5);
        press_view(*window, at, Qt::RightButton);
        release_view(*window, at, Qt::RightButton);
        QCOMPARE(window->image_view().background(), QColor(10, 20, 30));
        // The chosen colour is in the settings right after the click, without a call of
        // save_settings(). It has a key of its own, apart from the custom colour it was taken
        // from.
        QCOMPARE(QSettings().value("view_background_color").value<QColor>(), QColor(10, 20, 30));
    }

    void selection_handle_moves_and_elsewhere_pans()
    {
        auto window = shown_window();
        QVERIFY(window);
        show_file(*window, write_grey_png(dir.filePath("s.png"), {400, 400}));
        // The selection spans 100 to 300 of 400 pixels, or 0.25 to 0.75. Moving its right edge by
        // 40 pixels at zoom 1 puts it at 340 / 400 = 0.85, above the 0.8 checked below.
        bl::test::draw_selection(*window, QRect(100, 100, 200, 200));
        show_at(*window, 1, {200, 200});
        QGraphicsView* view = window->image_view().area()->view->view;

        // The right edge of the rectangle, dragged 40 px to the right.
        const QPoint edge = view_point(*window, {300, 200});
        // The pointer is moved over the edge with no button held before the press, as a real mouse
        // would arrive there.
        move_over_view(*window, edge, Qt::NoButton);
        press_view(*window, edge);
        move_over_view(*window, edge + QPoint(40, 0), Qt::LeftButton);
        release_view(*window, edge + QPoint(40, 0));
        QVERIFY(window->image_view().selection().rect.right() > 0.8);

        // Outside the rectangle the same drag pans.
        show_at(*window, 4, {100, 200});
        const QRectF kept = window->image_view().selection().rect;
        const QPoint outside = view_point(*window, {60, 200});
        move_over_view(*window, outside, Qt::NoButton);
        const QPointF centre_before = view->mapToScene(view->viewport()->rect().center());
        press_view(*window, outside);
        move_over_view(*window, outside + QPoint(40, 0), Qt::LeftButton);
        release_view(*window, outside + QPoint(40, 0));
        QCOMPARE(window->image_view().selection().rect, kept);
        const QPointF centre_after = view->mapToScene(view->viewport()->rect().center());
        // A drag of 40 pixels at zoom 4 moves the centre by about 10 image pixels. The limit of 5
        // leaves room for rounding.
        QVERIFY2(std::abs(centre_after.x() - centre_before.x()) > 5,
                 qPrintable(QStringLiteral("%1 -> %2").arg(centre_before.x()).arg(centre_after.x())));
    }

    // Runs the text tool twice at the same point, first cancelled and then confirmed. Cancel
    // leaves the drawing layer and the typed text alone, while confirm draws the text, empties the
    // entry and forgets the position.
    void text_tool()
    {
        auto window = shown_window();
        QVERIFY(window);
        show_file(*window, write_grey_png(dir.filePath("t.png"), {600, 400}));
        show_at(*window, 1, {300, 200});
        window->update_image();
        window->image_view().text_tool()->click();
        const QPoint at = view_point(*window, {100, 100});
        press_view(*window, at);
        release_view(*window, at);
        QVERIFY(window->image_view().text_entry_panel()->isVisible());
        QCOMPARE(window->image_view().pending_text_position(), QPointF(100, 100));

        // Cancel ends the tool and keeps the typed text.
        window->image_view().text_entry()->setPlainText(QStringLiteral("keep"));
        window->image_view().text_cancel()->click();
        QVERIFY(!window->image_view().text_tool()->isChecked());
        QVERIFY(window->image_view().text_entry_panel()->isHidden());
        QCOMPARE(window->image_view().text_entry()->toPlainText(), QStringLiteral("keep"));

        // Confirm burns a white box with black text into the drawing layer.
        window->image_view().text_tool()->click();
        press_view(*window, at);
        release_view(*window, at);
        window->image_view().text_entry()->setPlainText(QStringLiteral("Note"));
        // repaint() paints at once instead of queuing an update, so the view has painted the new
        // text before it is confirmed.
        window->image_view().area()->view->view->viewport()->repaint();
        window->image_view().text_confirm()->click();
        QVERIFY(!window->image_view().text_tool()->isChecked());
        QVERIFY(window->image_view().text_entry()->toPlainText().isEmpty());
        QCOMPARE(window->image_view().pending_text_position(), QPointF(-1, -1));
        QCOMPARE(window->image_view().drawing().pixel(102, 102), 0xFFFFFFFFu);
        // The letters' edges may be smoothed to grey, so one fully black pixel anywhere near the
        // start of the box is enough.
        bool black = false;
        for (int y = 100; y < 140 && !black; ++y)
            for (int x = 100; x < 180 && !black; ++x)
                black = window->image_view().drawing().pixel(x, y) == 0xFF000000u;
        QVERIFY(black);
        // Five pixels above and left of the clicked point nothing may be drawn, so the box begins
        // at that point.
        QCOMPARE(alpha_at(*window, 95, 95), 0);
    }

    // Text placed too near the right edge is moved left until it ends at the edge, and it keeps to
    // that edge as it grows.
    void text_stays_at_right_edge_and_wide_text_is_free()
    {
        auto window = shown_window();
        QVERIFY(window);
        show_file(*window, write_grey_png(dir.filePath("w.png"), {600, 400}));
        show_at(*window, 1, {300, 200});
        window->image_view().text_tool()->click();
        const QPoint at = view_point(*window, {590, 100});
        press_view(*window, at);
        release_view(*window, at);
        // The position is in image pixels but the text's width is in screen pixels, so the width
        // is divided by the zoom before they are added. A result of 600 is the picture's right
        // edge.
        auto right_edge = [&] {
            QGraphicsView* view = window->image_view().area()->view->view;
            return window->image_view().pending_text_position().x() + window->image_view().pending_text_rect().width() / view->transform().m11() + 15;
        };
        window->image_view().text_entry()->setPlainText(QStringLiteral("ab"));
        window->image_view().area()->view->view->viewport()->repaint();
        QVERIFY(window->image_view().pending_text_stuck_right());
        QCOMPARE(right_edge(), 600.0);
        // Longer text must move the start further left. If the position were worked out once and
        // kept, the end would run past 600.
        window->image_view().text_entry()->setPlainText(QStringLiteral("abcdef"));
        window->image_view().area()->view->view->viewport()->repaint();
        QCOMPARE(right_edge(), 600.0);

        // Wider than the image: left where it is.
        bl::test::click_image(*window, {50, 50});
        QCOMPARE(window->image_view().pending_text_position(), QPointF(50, 50));
        // No position could make this text fit, so the clicked one is kept instead of being pushed
        // out on the left.
        window->image_view().text_entry()->setPlainText(QString(80, QChar('W')));
        window->image_view().area()->view->view->viewport()->repaint();
        QCOMPARE(window->image_view().pending_text_position(), QPointF(50, 50));
    }

    // Zooming by hand makes the view keep its zoom for the next picture, and zoom_to_fit() makes
    // it fit the next one again.
    void zoom_kept_or_fitted_on_the_next_image()
    {
        auto window = shown_window();
        QVERIFY(window);
        show_file(*window, write_grey_png(dir.filePath("z1.png"), {400, 400}));
        QWidget* viewport = viewport_of(*window);
        const QPoint centre = viewport->rect().center();
        // An angle delta of 240 is two notches of a common mouse wheel. sendEvent() delivers it
        // directly, so the zoom has changed when the call returns.
        QWheelEvent wheel(centre, viewport->mapToGlobal(centre), {}, {0, 240}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &wheel);
        QVERIFY(!window->image_view().fits_on_load());
        const double zoomed = window->image_view().area()->view->view->transform().m11();
        show_file(*window, write_grey_png(dir.filePath("z2.png"), {800, 800}));
        // The next picture has twice the side length, so half the scale shows it at the same size
        // on the screen as the one before.
        QVERIFY(std::abs(window->image_view().area()->view->view->transform().m11() - zoomed / 2) < 1e-3);

        window->image_view().zoom_navigator()->zoom_to_fit();
        QVERIFY(window->image_view().fits_on_load());
        show_file(*window, write_grey_png(dir.filePath("z3.png"), {100, 50}));
        const QRect shown = window->image_view().area()->view->view->mapFromScene(QRectF(0, 0, 100, 50)).boundingRect();
        // A 2:1 picture seldom has the viewport's proportions, so it is enough that one side fills
        // it to within 8 pixels.
        QVERIFY2(std::abs(shown.width() - viewport->width()) <= 8 || std::abs(shown.height() - viewport->height()) <= 8,
                 qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                .arg(shown.width())
                                .arg(shown.height())
                                .arg(viewport->width())
                                .arg(viewport->height())));
    }

    void view_change_recomputes_only_what_changed()
    {
        auto window = shown_window();
        QVERIFY(window);
        show_file(*window, write_grey_png(dir.filePath("v.png"), {400, 400}));
        show_at(*window, 3, {200, 200});
        window_view& view = window->image_view();
        // The forced flag is cleared and the change handled once, so that the view is up to date
        // before the marker goes in. The next call then finds nothing changed and must leave the
        // marker alone.
        window_view_test_access::redraw_forced(view) = false;
        window_view_test_access::view_changed(view);
        fill_display(*window, 0xFF00FF00u);
        window_view_test_access::view_changed(view);
        const QPoint inside = view_point(*window, {200, 200});
        QCOMPARE(window->image_view().area()->modified.pixel(inside), 0xFF00FF00u);
        // The flag asks for one full computation. It must be cleared by that call, or each later
        // one would compute everything again.
        window_view_test_access::redraw_forced(view) = true;
        window_view_test_access::view_changed(view);
        QVERIFY(!window_view_test_access::redraw_forced(view));
        QCOMPARE(window->image_view().area()->modified.pixel(inside), qRgb(128, 128, 128));
        fill_display(*window, 0xFF00FF00u);
        // After the pan the same image point lies elsewhere in the viewport, which is why
        // view_point() is asked again for the check.
        window_view_test_access::pan(view, 30, 0);
        window_view_test_access::view_changed(view);
        QCOMPARE(window->image_view().area()->modified.pixel(view_point(*window, {200, 200})), qRgb(128, 128, 128));
    }

    void watermark_label_listing()
    {
        QTemporaryDir labels;
        // Opening for writing creates empty files, so the listing goes by name and not by content.
        // The ending must be exactly ".png" in lower case, and the directory sub.png must not be
        // listed.
        for (const char* name : {"one.png", "two.PNG", "three.txt", "four.png.bak"})
            QVERIFY(QFile(labels.filePath(name)).open(QIODevice::WriteOnly));
        QVERIFY(QDir(labels.path()).mkdir("sub.png"));
        const QStringList found = window_view::watermark_label_paths(labels.path());
        QCOMPARE(found, QStringList{labels.filePath("one.png")});
        QCOMPARE(window_view::watermark_label_paths(":/ai_watermarks/").size(), 12);
    }

    // A click near the top left of the button selects corner 3 and one near the bottom right
    // corner 1. With the pointer elsewhere the number goes up by one and wraps, so 3 is followed
    // by 0.
    void watermark_corner_clicks()
    {
        auto window = shown_window();
        QVERIFY(window);
        widget_watermark_corner* button = window->image_view().watermark_corner();
        QCOMPARE(button->corner, 1);
        // click() carries no position, so the real pointer has to be placed for the button to tell
        // which of its corners is meant.
        QCursor::setPos(button->mapToGlobal(QPoint(3, 4)));
        button->click();
        QCOMPARE(button->corner, 3);
        QCOMPARE(QSettings().value("watermark_corner").toInt(), 3);
        // By keyboard, with the pointer away from the window, the next corner.
        QCursor::setPos(window->mapToGlobal(QPoint(-200, -200)));
        button->click();
        QCOMPARE(button->corner, 0);
        QCOMPARE(QSettings().value("watermark_corner").toInt(), 0);
        QCursor::setPos(button->mapToGlobal(QPoint(27, 27)));
        button->click();
        QCOMPARE(button->corner, 1);
    }

    void watermark_in_view_and_output()
    {
        auto window = shown_window();
        QVERIFY(window);
        show_file(*window, write_grey_png(dir.filePath("o.png"), {1000, 1000}));
        const QString label = QStringLiteral(":/ai_watermarks/LABEL_AI GENERATED_black.png");
        choose_label(*window, label);
        QVERIFY(window->image_view().watermark_menu()->caption.isEmpty());
        const QRectF place = window->ai_watermark_rect();
        // The picture is 1000 pixels wide, so the label ends 20 pixels before its right edge.
        QCOMPARE(place.right(), 980.0);
        const auto marked = window->generate_full_image(false, QRect(), true);
        // The centre of the label's rectangle must differ from the grey, while a pixel near the
        // opposite corner stays as it was. Once "None" is chosen, the same centre pixel has to be
        // grey again.
        const QPoint inside = place.center().toPoint();
        QVERIFY(marked.pixel(inside) != qRgb(128, 128, 128));
        QCOMPARE(marked.pixel(10, 10), qRgb(128, 128, 128));

        choose_label(*window, QString());
        QCOMPARE(window->image_view().watermark_menu()->caption, QStringLiteral("None"));
        QVERIFY(window->image_view().watermark_file().isEmpty());
        const auto plain = window->generate_full_image(false, QRect(), true);
        QCOMPARE(plain.pixel(inside), qRgb(128, 128, 128));
    }

    void tool_sections_screenshot()
    {
        auto window = shown_window();
        QVERIFY(window);
        show_file(*window, write_grey_png(dir.filePath("shot.png"), {600, 400}));
        window->image_view().adjustments_section()->set_folded(false);
        choose_label(*window, QStringLiteral(":/ai_watermarks/LABEL_AI MODIFIED_white.png"));
        // Gives the unfolded section and the chosen label time to be laid out and painted before
        // the picture is taken.
        QTest::qWait(400);
        QVERIFY(!bl::test::save_window_screenshot(*window, QStringLiteral("window_view_tools")).isNull());
    }
};

BL_TEST_MAIN(test_window_view_tools)
#include "test_window_view_tools.moc"
