/*
 * Drives the button widgets without showing a window and checks what they expose: style sheet
 * text, checked state, prepared icon images, layout boxes and animation phase. Style sheets are
 * compared as literal text, so changes to spacing or rule order in the widgets show up here. Icon
 * tests write tiny images into a temporary directory and load them back by path, then compare
 * single pixels with colours worked out by hand. Mouse behaviour is tested with simulated clicks.
 */
#include "bl_test_main.h"

#include "vel/ui/bind_tinted_icon_button.h"
#include "vel/ui/button_dark.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/button_round_quillon.h"

#include <QButtonGroup>
#include <QSignalSpy>
#include <QTemporaryDir>

class test_buttons : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // The file lives in the temporary directory, which is removed together with the test object,
    // so the path must not be kept beyond it.
    QString write_image(const QString& name, const QImage& image)
    {
        const QString path = dir.filePath(name);
        image.save(path);
        return path;
    }

private slots:
    void plain_dark_style_sheet()
    {
        vel::button_dark button("Go");
        const QString css = button.styleSheet();
        // The empty slot in "text-align:center;;" is where set_extra_padding puts its text, as the
        // next test shows.
        QVERIFY(css.startsWith("QPushButton{color:rgb(198,213,210);border-style:none;border-width:3px;border-image:"
                               "url(:/gui/button/dark_normal.png) 3 stretch;text-align:center;;background:"
                               "transparent;padding: 0.25em 1em;}"));
        QVERIFY(css.contains("QPushButton::checked{border-style:none;border-width:3px;border-image:url(:/gui/button/"
                             "dark_pressed.png) 3 stretch;}QPushButton::pressed{"));
        QVERIFY(css.endsWith("QPushButton::disabled{color:rgba(129,136,133,50%);}"));
        QVERIFY(!css.contains("_hover.png"));
        QCOMPARE(button.focusPolicy(), Qt::NoFocus);
    }

    void padding_switch_is_read_at_construction()
    {
        // The switch is static and so shared by later buttons. It is set back before the first
        // check because a failing QVERIFY returns at once and would leave it off for the tests
        // that follow.
        vel::button_dark::enable_padding = false;
        vel::button_dark button("Go");
        vel::button_dark::enable_padding = true;
        QVERIFY(!button.styleSheet().contains("padding: 0.25em 1em;"));
        // Setting the padding rebuilds the style sheet at once; no further call is needed.
        button.set_extra_padding(6);
        QVERIFY(button.styleSheet().contains("text-align:center;padding-left: 6px; padding-right: 6px;;"));
    }

    void set_style_swaps_rules_and_frames_when_checked()
    {
        vel::button_dark button("Go");
        // The type is the prefix of the image names: "header" leads to header_hover.png below.
        button.set_type("header");
        button.set_style(true, false, false, false, true);
        const QString css = button.styleSheet();
        QVERIFY(!css.contains("::checked"));
        QVERIFY(!css.contains("::pressed"));
        QVERIFY(css.contains("border-image:url(:/gui/button/header_hover.png) 3 stretch;"));
        QVERIFY(button.frame_when_checked);
        QVERIFY(!button.highlight_when_checked);
    }

    void flat_style_takes_effect_with_set_type()
    {
        vel::button_dark_flat button("Flat");
        // The constructor leaves the ordinary dark sheet in place; the flat rules appear only
        // after set_type.
        QVERIFY(button.styleSheet().contains("dark_normal.png"));
        button.set_type("blank");
        QVERIFY(button.styleSheet().startsWith("QPushButton{color:rgb(146,152,148);"));
        QVERIFY(button.styleSheet().contains(" /*blank center */"));
        button.set_extra_padding(4);
        // For the blank type the padding text lands inside a CSS comment, so it shows in the sheet
        // but has no effect on the layout.
        QVERIFY(button.styleSheet().contains(" /*blank center padding-left: 4px; padding-right: 4px;*/"));
        QVERIFY(construct_untitled_button_dark_flat(&button)->text().isEmpty());
    }

    void check_on_press_holds_while_pressed_and_right_click_toggles()
    {
        vel::button_dark button("Hold");
        button.setCheckable(true);
        button.check_on_press = true;
        QSignalSpy right(&button, &vel::button_dark::rightClicked);
        // With check_on_press the checked state lasts only as long as the left button is down.
        // Press and release are sent separately so that the state between them can be seen.
        QTest::mousePress(&button, Qt::LeftButton);
        QVERIFY(button.isChecked());
        QTest::mouseRelease(&button, Qt::LeftButton);
        QVERIFY(!button.isChecked());
        QCOMPARE(right.count(), 0);

        // A right click, by contrast, toggles the state for good and emits rightClicked once per
        // click.
        QTest::mouseClick(&button, Qt::RightButton);
        QVERIFY(button.isChecked());
        QCOMPARE(right.count(), 1);
        QTest::mouseClick(&button, Qt::RightButton);
        QVERIFY(!button.isChecked());
    }

    void uncheck_in_group_clears_the_exclusive_group()
    {
        QWidget parent;
        // The parent widget owns the buttons; the group only refers to them.
        QButtonGroup group;
        auto* first = new vel::button_dark("1", &parent);
        auto* second = new vel::button_dark("2", &parent);
        for (auto* b : {first, second}) {
            b->setCheckable(true);
            b->uncheck_in_group = true;
            b->resize(40, 20);
            group.addButton(b);
        }
        int releases = 0;
        first->on_release = [&](QMouseEvent*) { ++releases; };
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(group.checkedButton(), first);
        // An exclusive QButtonGroup normally refuses to uncheck its checked button on a click.
        // uncheck_in_group gets round that, and the group must still be exclusive afterwards, or
        // later clicks could leave two buttons checked.
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(group.checkedButton(), nullptr);
        QVERIFY(group.exclusive());
        // on_release must run for both clicks on the first button, including the one that cleared
        // the group.
        QCOMPARE(releases, 2);
        QTest::mouseClick(second, Qt::LeftButton);
        QCOMPARE(group.checkedButton(), second);
    }

    void icon_variants_data()
    {
        QTest::addColumn<bool>("multicolor");
        QTest::addColumn<QRgb>("normal_pixel");
        QTest::addColumn<QRgb>("highlight_pixel");
        // Fixture pixel (250,10,60,200); the other pixel is (100,100,100).
        QTest::newRow("single colour") << false << qRgba(10, 20, 30, 200) << qRgba(140, 140, 140, 200);
        // The shift is 140 - 100 = 40 per channel: 250 + 40 is capped at 255, 10 becomes 50 and 60
        // becomes 100. Alpha stays 200. The single-colour row instead replaces the colour and
        // keeps only the alpha.
        QTest::newRow("multicolour shifts by highlight minus closest")
            << true << qRgba(250, 10, 60, 200) << qRgba(255, 50, 100, 200);
    }
    void icon_variants()
    {
        QFETCH(bool, multicolor);
        QFETCH(QRgb, normal_pixel);
        QFETCH(QRgb, highlight_pixel);
        QImage fixture(2, 1, QImage::Format_ARGB32);
        fixture.setPixel(0, 0, qRgba(250, 10, 60, 200));
        fixture.setPixel(1, 0, qRgba(100, 100, 100, 255));
        const QString path = write_image("icon.png", fixture);
        vel::button_dark button;
        const vel::pixel_argb highlight(0xFF8C8C8Cu);
        // The last argument has two meanings: for a multicolour icon it is the reference colour
        // that the shift is measured from, here (100,100,100); for a single-colour icon it is the
        // tint of the normal state.
        const vel::pixel_argb normal = multicolor ? vel::pixel_argb(0xFF646464u) : vel::pixel_argb(0xFF0A141Eu);
        if (multicolor)
            button.set_multicolor_icon(path, -1, -1, highlight, normal);
        else
            button.set_icon(path, -1, -1, highlight, normal);
        // These are pointers, so they are checked before the lines below dereference them.
        QVERIFY(button.icon.normal && button.icon.highlight && button.icon.disabled);
        QCOMPARE(button.icon.normal->pixel(0, 0), normal_pixel);
        QCOMPARE(button.icon.highlight->pixel(0, 0), highlight_pixel);
        // The disabled icon has half the alpha, rounded down: 200 becomes 100 and 255 becomes 127.
        QCOMPARE(qAlpha(button.icon.disabled->pixel(0, 0)), 100);
        QCOMPARE(qAlpha(button.icon.disabled->pixel(1, 0)), 127);
        QVERIFY(button.icon_paint);
    }

    void missing_icon_keeps_the_previous_one()
    {
        QImage fixture(2, 2, QImage::Format_ARGB32);
        fixture.fill(Qt::white);
        const QString path = write_image("keep.png", fixture);
        vel::button_dark button;
        button.set_icon(path, 0, 0, 0xFFFFFFFFu, 0xFF102030u);
        const QString missing = dir.filePath("missing.png");
        // The expected warning must be registered before the call that prints it. The test also
        // fails if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Can't open icon: '%1'.").arg(missing)));
        button.set_icon(missing, 0, 0, 0xFFFFFFFFu, 0xFF405060u);
        // Path and picture stay those of the first icon, yet the new tint 0x405060 is applied to
        // them.
        QCOMPARE(button.icon.path, path);
        QCOMPARE(button.icon.normal->pixel(0, 0), qRgba(0x40, 0x50, 0x60, 255));
    }

    void round_button_geometry()
    {
        QImage white(14, 14, QImage::Format_ARGB32);
        white.fill(Qt::white);
        button_round_quillon button("Create", write_image("round.png", white));
        button.resize(120, 30);
        QCOMPARE(button.effective_corner_radius(), 13);
        // The content box is 28 high and starts at y = 1, so a 14-pixel icon is centred at 1 + (28
        // - 14) / 2 = 8. The text starts 5 pixels after the icon, 11 + 14 + 5 = 30.
        const auto g = button.layout_content(button.rect().adjusted(1, 1, -1, -1));
        QCOMPARE(g.icon_box, QRect(11, 8, 14, 14));
        QCOMPARE(g.text_rect.left(), 30);

        button.corner_radius = 5;
        QCOMPARE(button.effective_corner_radius(), 5);
        // Lowering the radius from 13 to 5 moves the icon left from 11 to 7, half the change in
        // radius.
        QCOMPARE(button.layout_content(button.rect().adjusted(1, 1, -1, -1)).icon_box.left(), 7);
        QCOMPARE(button.minimumSizeHint(), button.sizeHint());
    }

    void round_button_images()
    {
        QImage white(4, 4, QImage::Format_ARGB32);
        white.fill(Qt::white);
        button_round_quillon button("", write_image("white.png", white));
        // A white source makes each pixel show the colour of its variant directly.
        QCOMPARE(button.accent_image.pixel(0, 0), qRgb(255, 240, 73));
        QCOMPARE(button.dimmed_image.pixel(0, 0), qRgb(120, 120, 120));
        QCOMPARE(button.normal_image.pixel(0, 0), QColor(ui_color::icon).rgb());
        QCOMPARE(button.hover_image.pixel(0, 0), qRgb(240, 240, 240));

        // An icon that cannot be loaded leaves the image null, while the style sheet is still set.
        button_round_quillon text_only("Text", dir.filePath("none.png"));
        QVERIFY(text_only.normal_image.isNull());
        QVERIFY(text_only.styleSheet().endsWith(ui_color::tooltip_css()));
    }

    void shimmer_phase_wraps()
    {
        button_round_quillon button("Busy", QString());
        button.startSpinner();
        QVERIFY(button.spin_timer.isActive());
        // Emitting the timer's signal by name runs the ticks at once, without waiting for real
        // time. No events are processed in the loop, so the timer adds no ticks of its own.
        for (int i = 0; i < 56; ++i)
            QMetaObject::invokeMethod(&button.spin_timer, "timeout");
        // The value fits a step of 0.018: 56 steps make 1.008, and wrapping at 1 leaves 0.008. The
        // tolerance absorbs the error of repeated floating-point additions.
        QVERIFY2(qAbs(button.spin_phase - 0.008) < 1e-9, qPrintable(QString::number(button.spin_phase, 'g', 17)));
        button.stopSpinner();
        QVERIFY(!button.spin_timer.isActive());
        const double stopped = button.spin_phase;
        // A timeout that arrives after stopSpinner must not move the phase.
        QMetaObject::invokeMethod(&button.spin_timer, "timeout");
        QCOMPARE(button.spin_phase, stopped);
    }

    void tinted_icon_button()
    {
        QImage image(32, 16, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QWidget hover_source;
        vel::button_dark_flat button("", nullptr);
        ui_color::bind_tinted_icon_button(&button, image, 20, &hover_source);
        // The given 20 is the width; the height follows the image's proportions, 20 * 16 / 32 =
        // 10.
        QCOMPARE(button.size(), QSize(20, 10));
        QCOMPARE(button.type, QStringLiteral("blank"));
        QVERIFY(button.styleSheet().startsWith("QPushButton{background:transparent;border:none;}QToolTip{"));
        QCOMPARE(hover_source.findChildren<ui_color::icon_hover_filter*>().size(), 1);
        QVERIFY(button.custom_paint);
        const QImage shown = button.grab().toImage();
        // The source is white, so the icon colour at the centre shows that the tint was applied
        // and painted.
        QCOMPARE(shown.pixelColor(10, 5), QColor(ui_color::icon));
    }

    void hover_source_outliving_its_tinted_button()
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QWidget hover_source;
        auto* button = new vel::button_dark_flat("", nullptr);
        ui_color::bind_tinted_icon_button(button, image, 16, &hover_source);
        // The hover filter is a child of hover_source and so survives the button. The events below
        // still reach it, and it must not touch the deleted button. There is nothing to compare:
        // the test passes if it runs to the end.
        delete button;
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        QApplication::sendEvent(&hover_source, &enter);
        QApplication::sendEvent(&hover_source, &leave);
    }
};

BL_TEST_MAIN(test_buttons)
#include "test_buttons.moc"
