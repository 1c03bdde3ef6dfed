/*
 * Checks the styling and painting of checkboxes, labels and line edits, and the geometry and
 * signals of the folding section. Styling is checked through the text of the style sheet and,
 * where that text alone proves too little, by rendering the widget and looking at its pixels. The
 * fold tests hand over a content layout of known height first, since the section takes its sizes
 * from it, and then compare heights or wait for the animation to report its end.
 */
#include "bl_test_main.h"

#include "vel/ui/checkbox.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/label.h"
#include "vel/ui/lineedit.h"
#include "vel/ui/widget_fold.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// Stops at the first match; an empty image has none and gives false.
bool has_pixel(const QImage& image, const std::function<bool(QColor)>& match)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixelColor(x, y)))
                return true;
    return false;
}

// The margins are zero so that the layout is exactly as high as its block. Layout and block have
// no parent yet, so the caller must pass the result on to a widget that takes it over.
QVBoxLayout* content_of_height(int height)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    auto* block = new QWidget;
    block->setFixedHeight(height);
    layout->addWidget(block);
    return layout;
}

} // namespace

class test_checkbox_fold : public QObject
{
    Q_OBJECT

private slots:
    void checkbox_style_steps_data()
    {
        QTest::addColumn<QColor>("indicator");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("unchecked");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("absent");
        // Each row names one piece of text that must occur and one that must not, so it shows both
        // which source was chosen and that another was left out.
        QTest::newRow("both images") << QColor(0, 0, 0, 0) << "/c.png" << "/u.png"
                                     << "QCheckBox::indicator:enabled:unchecked{image:url(/u.png);border:1px solid"
                                     << ":/gui/checkbox/";
        // The two images are chosen independently: the missing unchecked one falls back to the
        // theme while the given checked one is kept.
        QTest::newRow("checked image only")
            << QColor(0, 0, 0, 0) << "/c.png" << ""
            << "QCheckBox::indicator:enabled:unchecked{image:url(:/gui/checkbox/unchecked.png);}QCheckBox::"
               "indicator:enabled:checked{image:url(/c.png);"
            << "url(/u.png)";
        // Transparent black stands for "no colour given", so no background colour may be written.
        QTest::newRow("transparent black takes the theme images")
            << QColor(0, 0, 0, 0) << "" << ""
            << "QCheckBox::indicator:!enabled:checked{image:url(:/gui/checkbox/disabled_checked.png);}"
            << "background-color:rgba";
        // Only exact transparent black has that meaning. With red 1 the colour is just as
        // invisible, yet it is used and the theme images are dropped.
        QTest::newRow("alpha 0 with red 1 is a colour")
            << QColor(1, 0, 0, 0) << "" << ""
            << "QCheckBox::indicator:unchecked{background-color:rgba(1,0,0,0);border:1px solid" << ":/gui/checkbox/";
    }
    void checkbox_style_steps()
    {
        QFETCH(QColor, indicator);
        QFETCH(QString, checked);
        QFETCH(QString, unchecked);
        QFETCH(QString, expected);
        QFETCH(QString, absent);
        QWidget widget;
        apply_checkbox_style(&widget, 6, indicator, checked, unchecked, QColor(1, 2, 3));
        const QString css = widget.styleSheet();
        // This opening part is the same for each row: spacing and text colour do not depend on how
        // the indicator is drawn.
        QVERIFY(css.startsWith("QCheckBox{spacing:6px;color:rgb(1,2,3);background:transparent;"));
        QVERIFY2(css.contains(expected), qPrintable(css));
        QVERIFY(!css.contains(absent));
    }

    void empty_checkbox_gets_theme_images_and_state()
    {
        // The third argument is the initial checked state; the empty text must not keep the style
        // from being set.
        vel::checkbox box("", nullptr, true);
        QVERIFY(box.isChecked());
        QVERIFY(box.styleSheet().contains("image:url(:/gui/checkbox/checked.png)"));
        QVERIFY(box.styleSheet().contains("color:rgb(198,213,210)"));
    }

    void tinted_checkbox_draws_red()
    {
        checkbox_quillon box("Red", nullptr, true, ui_color::rgb(255, 0, 0));
        QVERIFY(box.styleSheet().startsWith("QCheckBox{spacing:7px;color:rgb(255,0,0);"));
        QVERIFY(box.styleSheet().endsWith(ui_color::tooltip_css()));
        auto red = [](QColor c) { return c == QColor(255, 0, 0); };
        // Full alpha is required because transparent pixels also read as black and would match by
        // mistake.
        auto dark = [](QColor c) { return c.alpha() == 255 && c.red() < 40 && c.green() < 40 && c.blue() < 40; };
        QVERIFY(has_pixel(box.checked_image, red));
        QVERIFY(has_pixel(box.checked_image, dark));
        QVERIFY(has_pixel(box.unchecked_image, red));
        // The size hint gives the widget room for its indicator and text before it is grabbed.
        box.resize(box.sizeHint());
        QVERIFY(has_pixel(box.grab().toImage(), red));
    }

    void label_with_custom_paint_draws_no_text()
    {
        vel::label plain("Hello world");
        vel::label custom("Hello world");
        bool called = false;
        custom.custom_paint = [&](QPainter&) { called = true; };
        for (auto* l : {&plain, &custom})
            l->resize(120, 30);
        auto opaque = [](QColor c) { return c.alpha() > 0; };
        QImage plain_image(120, 30, QImage::Format_ARGB32), custom_image(120, 30, QImage::Format_ARGB32);
        plain_image.fill(Qt::transparent);
        custom_image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, so on the transparent image an
        // opaque pixel can only come from the label's own drawing. The plain label is the control
        // that shows text would be detected.
        plain.render(&plain_image, QPoint(), QRegion(), QWidget::DrawChildren);
        custom.render(&custom_image, QPoint(), QRegion(), QWidget::DrawChildren);
        QVERIFY(has_pixel(plain_image, opaque));
        QVERIFY(called);
        QVERIFY(!has_pixel(custom_image, opaque));
    }

    void lineedit_border_colour()
    {
        vel::lineedit edit;
        QVERIFY(edit.styleSheet().contains("border: 1px solid rgb(99,99,99);"));
        // Assigning the field changes nothing by itself; update_style_sheet writes it into the
        // sheet.
        edit.border_color = QColor(10, 20, 30);
        edit.update_style_sheet();
        QVERIFY(edit.styleSheet().startsWith("vel--lineedit{    background:rgb(38,38,38);"));
        QVERIFY(edit.styleSheet().contains("border: 1px solid rgb(10,20,30);"));
        // The class selector must reach the widget: the drawn frame and field take its colours.
        edit.resize(80, 24);
        const QImage shown = edit.grab().toImage();
        // In the 80 by 24 widget, (0, 12) lies on the left border at half height, and (40, 3)
        // inside the field near its top edge.
        QCOMPARE(shown.pixelColor(0, 12), QColor(10, 20, 30));
        QCOMPARE(shown.pixelColor(40, 3), QColor(38, 38, 38));
    }

    void fold_measures_header_once_and_sizes_open_section()
    {
        vel::widget_fold fold("Colour", nullptr, 5, true);
        // Without a content layout the header is not measured yet, so this early call must leave
        // it pending.
        fold.update_content_layout();
        QVERIFY(fold.header_pending);
        fold.set_content_layout(content_of_height(80));
        QVERIFY(!fold.header_pending);
        QVERIFY(fold.header_height > 0);
        QCOMPARE(fold.content.maximumHeight(), 80);
        QCOMPARE(fold.maximumHeight(), fold.header_height + 80);
        // Minimum and maximum are both set to header plus content, which fixes the height of an
        // open section.
        QCOMPARE(fold.minimumHeight(), fold.header_height + 80);
        const int header = fold.header_height;
        // A second layout replaces the content height, 80 by 40, but the header keeps its first
        // measurement; measuring again could make the total drift.
        fold.set_content_layout(content_of_height(40));
        QCOMPARE(fold.header_height, header);
        QCOMPARE(fold.maximumHeight(), header + 40);
    }

    void fold_opens_and_closes_with_signals()
    {
        vel::widget_fold fold("Colour", nullptr, 5, false);
        fold.set_content_layout(content_of_height(50));
        QSignalSpy opened(&fold, &vel::widget_fold::opened);
        QSignalSpy closed(&fold, &vel::widget_fold::closed);
        QSignalSpy state(&fold, &vel::widget_fold::state_changed);
        // The section is already folded, so asking for it again must not start an animation or
        // emit signals that would upset the counts below.
        fold.set_folded(true);
        QCOMPARE(fold.animation.state(), QAbstractAnimation::Stopped);

        fold.open();
        QVERIFY(fold.header_button->isChecked());
        // The spy waits for a signal emitted after this call, so state_changed has to come from
        // the event loop once the animation has run, not from inside open().
        QVERIFY(state.wait(5000));
        QCOMPARE(opened.count(), 1);
        // takeFirst removes the entry, so the later takeFirst reads the signal of the closing.
        QCOMPARE(state.takeFirst().at(0).toBool(), true);
        QCOMPARE(fold.content.maximumHeight(), 50);

        fold.toggle();
        QVERIFY(state.wait(5000));
        QCOMPARE(closed.count(), 1);
        QCOMPARE(state.takeFirst().at(0).toBool(), false);
        // A closed section has a content height of 0.
        QCOMPARE(fold.content.maximumHeight(), 0);
    }

    void locked_fold_ignores_clicks()
    {
        vel::widget_fold fold("Colour", nullptr, 5, true);
        fold.set_content_layout(content_of_height(30));
        // The lock is set only after the content, so the section is already open at its full
        // height when the click arrives.
        fold.fold_locked = true;
        const int height = fold.maximumHeight();
        qobject_cast<QCheckBox*>(fold.header_button)->click();
        // A click normally unchecks a checked box, so it has to be checked again, or the header
        // would no longer match the open section.
        QVERIFY(fold.header_button->isChecked());
        QCOMPARE(fold.animation.state(), QAbstractAnimation::Stopped);
        QCOMPARE(fold.maximumHeight(), height);
    }

    void own_header_button_gets_a_title_label()
    {
        auto* header = new QCheckBox;
        // A header passed in is used as it is, not replaced. This one has no text of its own, so
        // the title goes into a separate label.
        vel::widget_fold fold("Settings", header, 5, false);
        QCOMPARE(fold.header_button, header);
        QVERIFY(header->isCheckable());
        auto* title = fold.findChild<QLabel*>();
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Settings"));
    }
};

BL_TEST_MAIN(test_checkbox_fold)
#include "test_checkbox_fold.moc"
