/*
 * Checks the long fader: how its integer position is turned into the number on its label, and when
 * it tells its listener about a change. A change made through setValue_float() is reported at once
 * if asked for, while one made on the slider directly is noticed at the next paint and reported
 * later from the event loop. The tests collect the reports in a list, so that missing and doubled
 * ones both show.
 */
#include "bl_test_main.h"

#include "vel/ui/fader_long_round.h"

#include <QSignalSpy>
#include <QWheelEvent>

namespace {

// The caller takes over the new fader, either in a unique_ptr or by giving it a parent widget.
// Positions run from -1000 to 1000 with 0 as default, and are shown as 0.5 to 1.5.
vel::fader_long_round* contrast()
{
    return new vel::fader_long_round(false, "Contrast: %1", 2, false, -1000, 1000, 0, 0.5f, 1.0f, 1.5f);
}

} // namespace

class test_faders : public QObject
{
    Q_OBJECT

private slots:
    // The position is scaled into the display range: 500 is three quarters of the way from -1000
    // to 1000, so contrast shows 0.5 + 0.75 x 1.0 = 1.25. A display range with equal ends has
    // nothing to scale to, and the position itself is shown.
    void shown_value_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<QList<float>>("display");
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("shown");
        const QList<float> contrast_display{0.5f, 1.0f, 1.5f};
        QTest::newRow("contrast at mid-range") << -1000.0 << 1000.0 << contrast_display << 0.0f << "1.00";
        QTest::newRow("contrast at the left end") << -1000.0 << 1000.0 << contrast_display << -1000.0f << "0.50";
        QTest::newRow("contrast at three quarters") << -1000.0 << 1000.0 << contrast_display << 500.0f << "1.25";
        QTest::newRow("luminance at the left end")
            << -12500.0 << 12500.0 << QList<float>{-1.0f, 0.0f, 1.0f} << -12500.0f << "-1.00";
        QTest::newRow("chroma at the right end")
            << -1000.0 << 1000.0 << QList<float>{0.0f, 1.0f, 2.0f} << 1000.0f << "2.00";
        QTest::newRow("equal ends show the raw value")
            << 0.0 << 100.0 << QList<float>{1.0f, 1.0f, 1.0f} << 42.0f << "42.00";
    }
    void shown_value()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(QList<float>, display);
        QFETCH(float, value);
        QFETCH(QString, shown);
        vel::fader_long_round fader(false, "X: %1", 2, false, minimum, maximum, 0, display[0], display[1], display[2]);
        // The second argument decides whether on_value_changed is called; false sets the value
        // silently.
        fader.setValue_float(value, false);
        QCOMPARE(fader.shown_value_text(), shown);
    }

    void set_value_float_reports_clamped_changes()
    {
        std::unique_ptr<vel::fader_long_round> fader(contrast());
        QList<float> reports;
        fader->on_value_changed = [&](float v) { reports << v; };
        // The slider keeps whole numbers, and 0.7 becomes 0, which it already was, so nothing is
        // reported.
        fader->setValue_float(0.7f, true);
        QVERIFY(reports.isEmpty());
        // Clamped to the maximum first, so the report says 1000 and not the number passed in.
        fader->setValue_float(5000.5f, true);
        QCOMPARE(fader->value(), 1000);
        QCOMPARE(reports, QList<float>{1000.0f});
        fader->setValue_float(-20.75f, true);
        QCOMPARE(fader->value(), -20);
        // The position is cut towards zero to -20, but the report keeps the fraction.
        QCOMPARE(reports.last(), -20.75f);
    }

    void paint_reports_changes_the_slider_made_itself()
    {
        std::unique_ptr<vel::fader_long_round> fader(contrast());
        fader->resize(258, 44);
        QList<float> reports;
        fader->on_value_changed = [&](float v) { reports << v; };
        // Goes past setValue_float(), as the slider's own handling would, so the fader can learn
        // of it only when it paints.
        fader->setValue(250);
        fader->grab();
        // Painting must not call the listener directly. The report arrives once the event loop
        // runs, which QTRY_COMPARE lets happen.
        QVERIFY(reports.isEmpty());
        QTRY_COMPARE(reports, QList<float>{250.0f});
        fader->grab();
        // Gives a report that was wrongly queued the time to arrive; the value painted again was
        // reported before, so the count stays 1.
        QTest::qWait(20);
        QCOMPARE(reports.size(), 1);

        // A silent change stays silent: the paint that follows must not take it for one the slider
        // made itself.
        fader->setValue_float(-400, false);
        fader->grab();
        QTest::qWait(20);
        QCOMPARE(reports.size(), 1);
    }

    void right_click_resets_to_default()
    {
        std::unique_ptr<vel::fader_long_round> fader(contrast());
        fader->resize(258, 44);
        fader->setValue_float(300, false);
        QList<float> reports;
        fader->on_value_changed = [&](float v) { reports << v; };
        QSignalSpy released(fader.get(), &QSlider::sliderReleased);
        // The click is far to the left of the handle, so a fader that followed the mouse would
        // land near its minimum instead of on the default 0.
        QTest::mouseClick(fader.get(), Qt::RightButton, {}, QPoint(5, 30));
        QCOMPARE(fader->value(), 0);
        // One right click gives two reports of the default, but only one sliderReleased.
        QCOMPARE(reports, (QList<float>{0.0f, 0.0f}));
        QCOMPARE(released.count(), 1);

        reports.clear();
        QTest::mouseClick(fader.get(), Qt::LeftButton, {}, fader->rect().center() + QPoint(0, 10));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first(), float(fader->value()));
        // The spy was not cleared, so this is the release of the right click plus that of the left
        // one.
        QCOMPARE(released.count(), 2);
    }

    void wheel_and_keys_leave_the_value_alone()
    {
        QWidget panel;
        auto* fader = contrast();
        // The panel owns the fader from here on, which is why no unique_ptr holds it.
        fader->setParent(&panel);
        fader->resize(258, 44);
        fader->setValue_float(100, false);
        QWheelEvent wheel(QPointF(10, 30), fader->mapToGlobal(QPointF(10, 30)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // Ignored, so that a real (spontaneous) wheel event goes on to the surrounding panel.
        wheel.setAccepted(true);
        QApplication::sendEvent(fader, &wheel);
        QCOMPARE(fader->value(), 100);
        QVERIFY(!wheel.isAccepted());
        // On a plain QSlider this key would move the value by one step.
        QTest::keyClick(fader, Qt::Key_Right);
        QCOMPARE(fader->value(), 100);
        QCOMPARE(fader->focusPolicy(), Qt::NoFocus);
    }

    // The label takes 20 pixels: 44 high with it, 24 with an empty text.
    void height_follows_the_label()
    {
        vel::fader_long_round with_label(false, "Chroma: %1", 2, true, -1000, 1000, 0, 0, 1, 2);
        vel::fader_long_round without(false, "", 2, false, -1000, 1000, 0, 0, 1, 2);
        QCOMPARE(with_label.height(), 44);
        QCOMPARE(with_label.width(), 258);
        QCOMPARE(without.height(), 24);
        QVERIFY(!with_label.handle_image.isNull());
    }
};

BL_TEST_MAIN(test_faders)
#include "test_faders.moc"
