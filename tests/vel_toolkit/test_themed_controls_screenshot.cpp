/*
 * Puts the themed controls into one window, opens a dropdown and a message box beside it, and
 * saves a picture of all three. The theme is applied once before the window is built. The picture
 * is then judged by two shares, one of dark and one of bright pixels, so it catches a theme that
 * failed to apply but not a control drawn slightly wrong. Each window must be exposed before the
 * picture is taken.
 */
#include "screenshot_support.h"

#include "vel/ui/button_dark.h"
#include "vel/ui/button_dark_flat.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/checkbox.h"
#include "vel/ui/checkbox_quillon.h"
#include "vel/ui/dropdown_style.h"
#include "vel/ui/fader_long_round.h"
#include "vel/ui/label.h"
#include "vel/ui/lineedit.h"
#include "vel/ui/message_box.h"
#include "vel/ui/native_button_combobox.h"
#include "vel/ui/widget_fold.h"

#include <QGridLayout>
#include <QVBoxLayout>


class test_themed_controls_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { screenshot::applyTheme(12); }

    void dark_and_legible()
    {
        QWidget window;
        window.setWindowTitle("Themed controls");
        // The selector goes by object name, so the background applies to this window and not to
        // the QWidgets inside it.
        window.setStyleSheet("QWidget#themed_window{background-color:rgb(40,40,40);}");
        window.setObjectName("themed_window");
        window.setAttribute(Qt::WA_StyledBackground);
        // The layout belongs to the window and hands it every widget added, so the plain new calls
        // below need no delete.
        auto* grid = new QGridLayout(&window);
        grid->setContentsMargins(16, 16, 16, 16);
        grid->setSpacing(12);

        auto* dark = new vel::button_dark("Dark button");
        auto* checked = new vel::button_dark("Checked");
        checked->setCheckable(true);
        checked->setChecked(true);
        auto* flat = new vel::button_dark_flat("Flat button", nullptr);
        flat->set_type("blank");
        auto* round = new button_round_quillon("Create", ":/gui/fader/slider_knob.png");
        round->setFixedSize(120, 30);
        auto* busy = new button_round_quillon("Edit", ":/gui/fader/slider_knob.png");
        busy->setFixedSize(120, 30);
        busy->startSpinner();
        // Holds the spinner at a fixed phase, so that the picture does not depend on when it is
        // taken. The flag is raised after stopSpinner(), which leaves the button drawn as busy
        // while the test no longer asks for the animation to run.
        busy->spin_phase = 0.45;
        busy->stopSpinner();
        busy->spinning = true;
        grid->addWidget(dark, 0, 0);
        grid->addWidget(checked, 0, 1);
        grid->addWidget(flat, 0, 2);
        grid->addWidget(round, 1, 0);
        grid->addWidget(busy, 1, 1);

        grid->addWidget(new vel::checkbox("Check box", nullptr, true), 2, 0);
        grid->addWidget(new checkbox_quillon("Tinted check box", nullptr, true, ui_color::link), 2, 1);
        auto* label = new vel::label("Label text on the canvas");
        // Appended to the label's own sheet instead of replacing it, so that its other rules stay.
        // At equal specificity the later rule wins.
        label->setStyleSheet(label->styleSheet() + "QLabel{color:rgb(198,213,210);}");
        grid->addWidget(label, 2, 2);

        auto* edit = new vel::lineedit();
        edit->setText("Line edit");
        grid->addWidget(edit, 3, 0, 1, 2);

        auto* combo = new vel::native_button_combobox("Image model");
        ui_color::wire_dropdown(combo);
        combo->setFixedSize(200, 30);
        // The entries carry empty functions because the test only shows them and never picks one.
        for (const char* entry : {"First model", "Second model", "Third model"})
            combo->add_button(entry, std::function<void()>());
        combo->add_separator();
        combo->add_button("Settings...", std::function<void()>());
        grid->addWidget(combo, 3, 2);

        auto* fold = new vel::widget_fold("Colour", nullptr, 1, true);
        auto* fold_content = new QVBoxLayout;
        auto* contrast = new vel::fader_long_round(false, "Contrast: %1", 2, false, -1000, 1000, 0, 0.5f, 1.0f, 1.5f);
        contrast->setValue_float(350, false);
        contrast->track_color = QColor(ui_color::canvas);
        // Colours are set on the fader itself, from the same palette constants that the theme code
        // offers.
        contrast->label_color = contrast->value_color = QColor(ui_color::text);
        contrast->bold = false;
        fold_content->addWidget(contrast);
        fold->set_content_layout(fold_content);
        grid->addWidget(fold, 4, 0, 1, 3);

        window.resize(560, 320);
        window.move(40, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        vel::message_box box(QMessageBox::Warning, "Message box", "The themed message box, with its default button.");
        vel::message_box::initMessageBox(&box, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
        // Placed beside the window so that neither covers the other. With the window's content at
        // x 40 and 560 wide, right() is 599 and the box starts at 629.
        box.move(window.geometry().right() + 30, window.y());
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Last, since a window shown after it would close the popup.
        combo->showPopup();
        QVERIFY(QTest::qWaitForWindowExposed(combo->popup));
        // Exposed only means that the window system has mapped the window, so this leaves time for
        // the painting to settle.
        QTest::qWait(200);

        const QImage shot = screenshot::pictureOf({&window, combo->popup, &box});
        const QString path = screenshot::save(shot, "themed_controls");
        QVERIFY(!path.isEmpty());
        // Logged before the checks on brightness, so that the path is known when one of them
        // fails.
        qInfo("Themed controls screenshot: %s", qPrintable(path));

        // Dark: most of the picture is darker than mid grey. Legible: bright text pixels stand out from it.
        QVERIFY2(screenshot::darkShare(shot, 70) > 0.8, qPrintable(QString::number(screenshot::darkShare(shot, 70))));
        // A small share is enough, as text covers little: in a picture of 500,000 pixels, more
        // than 1,000 must be bright.
        QVERIFY(screenshot::brightShare(shot, 150) > 0.002);
        // Closed while the combo still exists, as the window and its children are destroyed at the
        // end of this method.
        combo->hidePopup();
    }
};

BL_SCREENSHOT_TEST_MAIN(test_themed_controls_screenshot)
#include "test_themed_controls_screenshot.moc"
