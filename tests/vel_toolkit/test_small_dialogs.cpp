/*
 * Drives the small dialogs and the progress spinner as a user would, with clicks and keys, and
 * checks results, defaults and visibility. For modal dialogs a test first sets scripted_answer,
 * which receives the open dialog and acts on it while the call that opened it is still waiting.
 * What the script sees is copied to local variables and compared after that call returns. The
 * spinner tests need no script: they set its state directly and look at its timer, geometry, paint
 * events or pixels.
 */
#include "bl_test_main.h"

#include "vel/ui/ask_replace.h"
#include "vel/ui/button_round_quillon.h"
#include "vel/ui/dialog_please_wait.h"
#include "vel/ui/message_box.h"
#include "vel/ui/progress_spinner.h"
#include "vel/ui/quillon_dialog.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// findChildren does not go by position, so the buttons are sorted by x to get the order the user
// sees. They have to be laid out first, and x is relative to the parent widget.
QList<button_round_quillon*> buttons_left_to_right(QDialog* dialog)
{
    auto buttons = dialog->findChildren<button_round_quillon*>();
    std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    return buttons;
}

// Returns null when no button carries exactly this text.
button_round_quillon* button_named(QDialog* dialog, const QString& text)
{
    for (auto* b : dialog->findChildren<button_round_quillon*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Counts paint events and then paints as usual, so a test can tell whether a change caused a
// repaint.
class counting_spinner : public progress_spinner
{
public:
    using progress_spinner::progress_spinner;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        progress_spinner::paintEvent(event);
    }
};

} // namespace

class test_small_dialogs : public QObject
{
    Q_OBJECT

private slots:
    // The scripts capture local variables by reference, so none may stay installed once its test
    // has returned.
    void cleanup() { vel::message_box::scripted_answer = nullptr; }

    void ask_replace_offers_all_three()
    {
        QStringList order;
        bool duplicate_default = false;
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            for (auto* b : buttons_left_to_right(dialog))
                order << b->text();
            duplicate_default = button_named(dialog, "Duplicate")->isDefault();
            QCOMPARE(button_named(dialog, "Replace")->size(), QSize(110, 30));
            button_named(dialog, "Replace")->click();
        };
        // The result tells the choice: 1 for Replace, 2 for Duplicate and 0 for cancelling.
        QCOMPARE(ask_replace(nullptr, "Name taken", "Replace it?", true, true, QString()), 1);
        QCOMPARE(order, QStringList({"Cancel", "Duplicate", "Replace"}));
        QVERIFY(duplicate_default);

        vel::message_box::scripted_answer = [](QDialog* dialog) { button_named(dialog, "Duplicate")->click(); };
        QCOMPARE(ask_replace(nullptr, "Name taken", "Replace it?", true, true, QString()), 2);
    }

    void impossible_replace_leaves_only_cancel()
    {
        bool disabled = false, is_default = false;
        QString tip;
        vel::message_box::scripted_answer = [&](QDialog* dialog) {
            auto* replace = button_named(dialog, "Replace");
            disabled = !replace->isEnabled();
            is_default = replace->isDefault();
            tip = replace->toolTip();
            // Replace stays the default button while disabled, so Return must do nothing instead
            // of choosing another answer. The click on it must be ignored too.
            QTest::keyClick(dialog, Qt::Key_Return);
            replace->click();
            QVERIFY(dialog->isVisible());
        };
        // The script leaves without choosing anything, and that has to count as cancelling.
        QCOMPARE(ask_replace(nullptr, "T", "M", false, true, "The file is read-only."), 0);
        QVERIFY(disabled);
        QVERIFY(is_default);
        QCOMPARE(tip, QStringLiteral("The file is read-only."));

        vel::message_box::scripted_answer = [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); };
        QCOMPARE(ask_replace(nullptr, "T", "M", true, true), 0);
    }

    void dialog_buttons_default_data()
    {
        QTest::addColumn<bool>("confirm_default");
        QTest::addColumn<int>("result");
        QTest::newRow("Cancel is the default") << false << int(QDialog::Rejected);
        QTest::newRow("confirm is the default") << true << int(QDialog::Accepted);
    }
    void dialog_buttons_default()
    {
        QFETCH(bool, confirm_default);
        QFETCH(int, result);
        QDialog dialog;
        QVBoxLayout* layout = start_quillon_dialog(&dialog, "Delete asset", "Delete it?");
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Delete asset"));
        QVERIFY(dialog.isModal());
        button_round_quillon* confirm = add_dialog_buttons(&dialog, layout, "Delete", confirm_default);
        QObject::connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);
        QCOMPARE(confirm->text(), QStringLiteral("Delete"));
        // Both rows press the same key, so only the default button decides between Rejected and
        // Accepted.
        vel::message_box::scripted_answer = [](QDialog* d) { QTest::keyClick(d, Qt::Key_Return); };
        QCOMPARE(vel::message_box::run_modal(&dialog), result);
    }

    void please_wait_shows_at_once_without_close_button()
    {
        QWidget owner;
        dialog_please_wait wait(&owner, "Saving...", "Saving... please wait...");
        // There is no call to show: the constructor alone has to make the dialog visible.
        QVERIFY(wait.isVisible());
        QCOMPARE(wait.size(), QSize(285, 70));
        QCOMPARE(wait.maximumSize(), QSize(285, 70));
        // Comparing the flags as one number makes the test fail when any window flag is added or
        // dropped.
        QCOMPARE(int(wait.windowFlags()), 0x200100b);
        QCOMPARE(wait.windowTitle(), QStringLiteral("Saving..."));
    }

    void spinner_states()
    {
        QWidget tile;
        auto* spinner = new counting_spinner(&tile);
        tile.show();
        // Showing the parent must not bring up a spinner that is not running.
        QVERIFY(!spinner->isVisible());
        QVERIFY(spinner->testAttribute(Qt::WA_TransparentForMouseEvents));
        spinner->setGeometry(progress_spinner::bounds_for(QRect(10, 10, 40, 40)));
        // The bounds reach 4 pixels beyond the given rectangle on each side: 10 - 4 = 6 and 40 + 8
        // = 48.
        QCOMPARE(spinner->geometry(), QRect(6, 6, 48, 48));

        spinner->set_running(true);
        QVERIFY(spinner->isVisible());
        QVERIFY(spinner->animation_timer()->isActive());
        spinner->set_progress(0.25);
        // A known progress draws a fixed arc, so the animation timer has to stop.
        QVERIFY(!spinner->animation_timer()->isActive());
        spinner->set_running(false);
        spinner->set_running(true);
        // A new run forgets the 0.25 of the last one; -1 means the progress is unknown, and the
        // spinner turns again.
        QCOMPARE(spinner->current_progress(), -1.0);
        QVERIFY(spinner->animation_timer()->isActive());
        spinner->set_progress(0.5);
        QVERIFY(!spinner->animation_timer()->isActive());

        // Pending paint events are delivered before the counter is cleared, or they would be
        // counted against the calls below. The timer is stopped at this point, so it causes no
        // repaints either.
        QCoreApplication::processEvents();
        spinner->paints = 0;
        spinner->set_progress(0.5);
        // A difference this small counts as no change and must not cost a repaint.
        spinner->set_progress(0.5 + 1e-14);
        QCoreApplication::processEvents();
        QCOMPARE(spinner->paints, 0);
        spinner->set_progress(0.75);
        QTRY_VERIFY(spinner->paints > 0);
    }

    void spinner_angle_wraps()
    {
        progress_spinner spinner;
        spinner.set_running(true);
        // Each step adds 8 degrees, so 45 steps make 360, which has to come back as 0. The steps
        // are made by hand, and the timer cannot add its own because no event loop runs in
        // between.
        for (int i = 0; i < 45; ++i)
            spinner.advance();
        QCOMPARE(spinner.angle(), 0.0);
        spinner.advance();
        QCOMPARE(spinner.angle(), 8.0);
    }

    void cross_outlives_the_run_and_takes_clicks()
    {
        QWidget tile;
        auto* spinner = new progress_spinner(&tile);
        spinner->setGeometry(0, 0, 40, 40);
        tile.show();
        spinner->set_running(true);
        spinner->set_cross(true);
        // While the cross is shown the spinner has to receive the mouse itself instead of letting
        // clicks through to the tile.
        QVERIFY(!spinner->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(spinner->cursor().shape(), Qt::PointingHandCursor);
        spinner->set_running(false);
        // The cross alone keeps the spinner visible after the run has ended; only when both are
        // off does it hide.
        QVERIFY(spinner->isVisible());
        QSignalSpy clicked(spinner, &progress_spinner::cross_clicked);
        QTest::mouseClick(spinner, Qt::RightButton);
        QCOMPARE(clicked.count(), 0);
        QTest::mouseClick(spinner, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        spinner->set_cross(false);
        QVERIFY(!spinner->isVisible());
        QVERIFY(spinner->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void determinate_arc_starts_at_twelve()
    {
        progress_spinner spinner;
        spinner.resize(48, 48);
        spinner.set_running(true);
        spinner.set_progress(0.5);
        QImage image(48, 48, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground leaves the image transparent wherever the
        // spinner paints nothing, so alpha measures the arc alone.
        spinner.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The bright half runs clockwise from 12 o'clock: right side brighter than the left.
        const int right = qAlpha(image.pixel(43, 24)), left = qAlpha(image.pixel(4, 24));
        QVERIFY2(right > left, qPrintable(QStringLiteral("%1 %2").arg(right).arg(left)));
    }
};

BL_TEST_MAIN(test_small_dialogs)
#include "test_small_dialogs.moc"
