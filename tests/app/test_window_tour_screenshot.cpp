#include "screenshot_support.h"
#include "window_fixture.h"

#include "vel/ui/guided_tour_button.h"
#include "vel/ui/guided_tour_widget.h"
#include "vel/ui/scrollarea_with_events.h"

#include <QLabel>

namespace {

guided_tour_widget* shown_step(MainWindow& window)
{
    for (auto* step : window.findChildren<guided_tour_widget*>())
        if (step->isVisible())
            return step;
    return nullptr;
}

// Opaque pixels of the step's picture that fall inside the rectangle (window coordinates).
int picture_pixels_inside(MainWindow& window, QLabel* picture, const QRect& area)
{
    const QImage image = picture->pixmap().toImage();
    const QRect placed(picture->mapTo(&window, QPoint(0, 0)), picture->size());
    const QRect both = placed & area;
    int count = 0;
    for (int y = both.top(); y <= both.bottom(); ++y)
        for (int x = both.left(); x <= both.right(); ++x) {
            const QPoint at = (QPoint(x, y) - placed.topLeft()) * 2; // the picture has device pixel ratio 2
            count += image.rect().contains(at) && qAlpha(image.pixel(at)) > 128 ? 1 : 0;
        }
    return count;
}

} // namespace

// The guided tour as a new user first sees it, step by step through "Next Tip".
class test_window_tour_screenshot : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { screenshot::applyTheme(); }

    void steps_keep_clear_of_the_window()
    {
        auto window = bl::test::make_main_window({{QStringLiteral("start_tour"), true}});
        window->resize(1152, 864);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(shown_step(*window));
        QTest::qWait(100);
        const QRect tiles(window->local_thumbnail_scroll->mapTo(window.get(), QPoint(0, 0)),
                          window->local_thumbnail_scroll->size());
        for (int n = 0; n < window->tour.step_count(); ++n) {
            guided_tour_widget* step = shown_step(*window);
            QVERIFY2(step, qPrintable(QString::number(n)));
            QTest::qWait(50);
            screenshot::save(screenshot::pictureOf(*window), QStringLiteral("tour_step_%1").arg(n + 1));
            for (guided_tour_button* button : {step->close_button(), step->previous_button(), step->next_button()}) {
                if (!button->isVisible())
                    continue;
                const QRect placed(button->mapTo(window.get(), QPoint(0, 0)), button->size());
                QVERIFY2(window->rect().contains(placed), qPrintable(QStringLiteral("step %1").arg(n + 1)));
                // Buttons keep their own size: stretched across a wide picture they covered the window.
                if (button != step->close_button())
                    QCOMPARE(button->width(), button->sizeHint().width() + 10);
                if (n == 0)
                    QVERIFY(!placed.intersects(tiles));
            }
            // The first tip points at the folder button from above: the bar's tiles stay in sight.
            if (n == 0)
                QCOMPARE(picture_pixels_inside(*window, step->picture_label(), tiles), 0);
            if (n + 1 < window->tour.step_count())
                QTest::mouseClick(step->next_button(), Qt::LeftButton);
        }
    }
};

BL_SCREENSHOT_TEST_MAIN(test_window_tour_screenshot)
#include "test_window_tour_screenshot.moc"
