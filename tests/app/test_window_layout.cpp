/*
 * Checks the main window's geometry and folding panels: header height, sidebars, file area, guided
 * tour, background menu and start page. Most tests build their own window, with stored settings
 * where these matter, click the real buttons and compare sizes in pixels. Sizes that may settle
 * later are polled. A few tests call layout helpers directly with tables of input and expected
 * output and need no window.
 */
#include "bl_test_main.h"
#include "window_fixture.h"

#include "dam/nexo_file_bar.h"
#include "dam/nexo_sidebar.h"
#include "app/widget_with_events.h"
#include "app/window_styles.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/guided_tour_button.h"
#include "vel/ui/guided_tour_widget.h"
#include "vel/ui/message_box.h"
#include "vel/ui/scrollarea_with_events.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>

namespace {

// "Show guided tour again" in the about box that the information button opens.
void reopen_tour(MainWindow& window)
{
    // Set before the click, because the about box is answered while the click runs. If the box has
    // no such button nothing is pressed, and callers notice that no tour step is shown.
    vel::message_box::scripted_answer = [](QDialog* dialog) {
        if (auto* again = dialog->findChild<QPushButton*>(QStringLiteral("show_tour_again")))
            again->click();
    };
    window.header().info_button()->click();
    // Cleared so that later message boxes are not answered by this callback.
    vel::message_box::scripted_answer = nullptr;
}

} // namespace

class test_window_layout : public QObject
{
    Q_OBJECT

private slots:
    // Stored heights below 95 are raised to 95, and larger ones are kept.
    void header_height_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("expected");
        QTest::newRow("none") << QVariant() << 95;
        QTest::newRow("0") << QVariant(0) << 95;
        QTest::newRow("50") << QVariant(50) << 95;
        QTest::newRow("95") << QVariant(95) << 95;
        QTest::newRow("130 stays") << QVariant(130) << 130;
    }

    void header_height()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, expected);
        QVariantMap values;
        // An invalid QVariant stands for a setting that was never stored, so the key is left out
        // altogether.
        if (stored.isValid())
            values.insert(QStringLiteral("header_height"), stored);
        auto window = bl::test::make_main_window(values);
        QCOMPARE(window->header().widget()->minimumHeight(), expected);
        // The content is 10 pixels lower than the header around it: 85 for 95, 120 for 130.
        QCOMPARE(window->header().content()->minimumHeight(), expected - 10);
    }

    // Each panel is folded and opened again through its own button. A folded panel keeps a strip
    // 12 pixels wide or high.
    void folds_open_and_close()
    {
        auto window = bl::test::make_main_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        const window_sidebars& sidebars = window->sidebars();
        vel::button_dark_flat* left_fold = sidebars.left_fold_button_widget();
        QWidget* reference_sidebar = sidebars.reference_sidebar_widget();
        left_fold->click();
        QCOMPARE(reference_sidebar->width(), 12);
        QVERIFY(sidebars.reference_scroll_widget()->isHidden());
        // The button's right edge lines up with the sidebar's, at 12 when folded and at 200 when
        // open.
        QTRY_COMPARE(left_fold->x(), 12 - left_fold->width());
        // Centred for a height of 18 pixels: in a sidebar 618 high the button sits at (618 - 18) /
        // 2 = 300.
        QCOMPARE(left_fold->y(), (reference_sidebar->height() - 18) / 2);
        left_fold->click();
        QTRY_COMPARE(reference_sidebar->width(), 200);
        QCOMPARE(left_fold->x(), 200 - left_fold->width());

        vel::scrollarea_with_events* tools_scroll = sidebars.tools_scroll_widget();
        sidebars.right_fold_button_widget()->click();
        QTRY_COMPARE(tools_scroll->width(), 12);
        QVERIFY(sidebars.tools_content_widget()->isHidden());
        QCOMPARE(tools_scroll->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        sidebars.right_fold_button_widget()->click();
        QTRY_COMPARE(tools_scroll->width(), 340);

        window->header().fold_button()->click();
        QTRY_COMPARE(window->header().widget()->height(), 12);
        QVERIFY(window->header().content()->isHidden());
        window->header().fold_button()->click();
        QVERIFY(window->header().content()->isVisible());

        // One button folds both the sidebar and the file bar of this area.
        window->dam().toggle_button()->click();
        QVERIFY(window->dam().sidebar()->is_collapsed());
        QVERIFY(window->dam().file_bar()->is_collapsed());
        window->dam().toggle_button()->click();
        QVERIFY(!window->dam().sidebar()->is_collapsed());
    }

    // While the tour shows a step every panel stays open.
    void tour_keeps_panels_open()
    {
        auto window = bl::test::make_main_window();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Folded beforehand, so the later width of 200 shows that the tour opened the panel
        // itself.
        window->sidebars().left_fold_button_widget()->click();
        QCOMPARE(window->sidebars().reference_sidebar_widget()->width(), 12);

        // Reopened from the about box, then on to the next tip.
        reopen_tour(*window);
        QVERIFY(bl::test::shown_tour_step(*window));
        // The tour reopens at step 0, so one press on next leads to step 1.
        QTest::mouseClick(bl::test::shown_tour_step(*window)->next_button(), Qt::LeftButton);
        QCOMPARE(window->tour().current_step(), 1);
        QTRY_COMPARE(window->sidebars().reference_sidebar_widget()->width(), 200);
        for (vel::button_dark_flat* fold :
             {window->sidebars().left_fold_button_widget(), window->sidebars().right_fold_button_widget(),
              window->header().fold_button(), window->dam().toggle_button()}) {
            // The click must have no effect during the tour, and the button must not stay checked
            // either, or it would disagree with the open panel.
            fold->click();
            QVERIFY(!fold->isChecked());
        }
        QVERIFY(window->header().content()->isVisible());
        QCOMPARE(window->sidebars().tools_scroll_widget()->width(), 340);
        QVERIFY(!window->dam().sidebar()->is_collapsed());
        // Folding by a direct call is refused as well, not just by the button.
        window->dam().sidebar()->set_collapsed(true);
        QVERIFY(!window->dam().sidebar()->is_collapsed());

        QTest::mouseClick(bl::test::shown_tour_step(*window)->close_button(), Qt::LeftButton);
        // The value -1 means that no step is being shown.
        QCOMPARE(window->tour().current_step(), -1);
        QVERIFY(!bl::test::shown_tour_step(*window));
        // The fallback is true, so this passes only if closing the tour really stored false.
        QVERIFY(!QSettings().value(QStringLiteral("start_tour"), true).toBool());
    }

    // The rows lie on one line: every 12 pixels of extra width take away 10 of spacing. From 97 to
    // 109 it drops from 20 to 10, and at 121 it reaches 0, where it stays for wider columns.
    void settings_column_spacing_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("spacing");
        QTest::newRow("97") << 97 << 20;
        QTest::newRow("109") << 109 << 10;
        QTest::newRow("121") << 121 << 0;
        QTest::newRow("200 never negative") << 200 << 0;
        QTest::newRow("narrower") << 73 << 40;
    }

    void settings_column_spacing()
    {
        QFETCH(int, width);
        QFETCH(int, spacing);
        QCOMPARE(window_header::settings_column_spacing(width), spacing);
    }

    // The button takes the image's shape, fitted into 15 by 15. For 1x100 the width would shrink
    // to 0.15 and is kept at 1; without an image the full square is used.
    void tinted_button_size_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("button");
        QTest::newRow("30x10") << QSize(30, 10) << QSize(15, 5);
        QTest::newRow("10x30") << QSize(10, 30) << QSize(5, 15);
        QTest::newRow("1x100") << QSize(1, 100) << QSize(1, 15);
        QTest::newRow("empty") << QSize(0, 0) << QSize(15, 15);
    }

    void tinted_button_size()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, button);
        vel::button_dark_flat b{QString()};
        QImage picture(image, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        // The empty row passes a null image, which has no size to scale from.
        bind_tinted_icon_button(&b, image.isEmpty() ? QImage() : picture);
        QCOMPARE(b.size(), button);
    }

    // The full path is kept in a property while the label's text may be shortened, so each update
    // can start again from the whole path.
    void breadcrumb_elision()
    {
        QLabel label;
        label.setProperty("label_full_text", QStringLiteral("Project > Folder > Sub folder > image.png"));
        // At a width of only 8 pixels the full text is set, with no shortening.
        label.resize(8, 20);
        update_breadcrumb_elision(&label);
        QCOMPARE(label.text(), QStringLiteral("Project > Folder > Sub folder > image.png"));

        label.resize(80, 20);
        update_breadcrumb_elision(&label);
        // U+2026 is the ellipsis. It stands at the front because the path is cut from the left,
        // which keeps the file name readable.
        QVERIFY(label.text().startsWith(QChar(0x2026)));
        QVERIFY(label.text().endsWith(QStringLiteral("image.png")));

        // A null label must be accepted; the test passes if the call returns.
        update_breadcrumb_elision(nullptr);
    }

    // Choosing Custom must take the stored custom colour, show it and save it as the current
    // background.
    void custom_background_is_stored()
    {
        auto window = bl::test::make_main_window({{QStringLiteral("view_background_color_custom"), QColor(10, 20, 30)}});
        const QList<QAction*> actions = window->image_view().background_menu()->actions();
        QCOMPARE(actions.size(), 7);
        QCOMPARE(actions.last()->text(), QStringLiteral("Custom"));
        actions.last()->trigger();
        QCOMPARE(window->image_view().background(), QColor(10, 20, 30));
        QCOMPARE(QSettings().value(QStringLiteral("view_background_color")).value<QColor>(), QColor(10, 20, 30));
        // Entries are picked by position, so adding or moving one in the menu means adapting this
        // index and the count above.
        actions[4]->trigger();
        QCOMPARE(window->image_view().background(), QColor(ui_color::view_default));
    }

    // A window without an image starts on page 1 of the stack, and closing the quick start page
    // leads to page 0.
    void quick_start_page_without_image()
    {
        auto window = bl::test::make_main_window();
        QCOMPARE(window->view_stack()->currentIndex(), 1);
        window->close_quick_start_button()->click();
        QCOMPARE(window->view_stack()->currentIndex(), 0);
    }
};

BL_TEST_MAIN(test_window_layout)
#include "test_window_layout.moc"
