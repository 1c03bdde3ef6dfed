/*
 * Walks the guided tour of a shown window at two window sizes and saves a picture of each step.
 * For each step it maps the visible tour buttons into window coordinates and collects the window's
 * own buttons and texts that lie beneath them; that list must be empty. The first step's picture
 * is also compared pixel by pixel with the local tiles. All helpers work in the window's
 * coordinates, so their rectangles can be intersected directly.
 */
#include "screenshot_support.h"
#include "dam/widget_thumbnail.h"
#include "window_fixture.h"

#include "vel/ui/guided_tour_button.h"
#include "vel/ui/guided_tour_widget.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// mapTo() needs the window to be an ancestor of the widget, which holds for the tour's widgets and
// the tiles passed in here.
QRect in_window(MainWindow& window, const QWidget* widget)
{
    return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
}

// Opaque pixels of the step's picture that fall inside the rectangle (window coordinates).
int picture_pixels_inside(MainWindow& window, QLabel* picture, const QRect& area)
{
    const QImage image = picture->pixmap().toImage();
    const QRect placed = in_window(window, picture);
    // Without an overlap the intersection is empty, its bottom lies above its top, and the loops
    // count nothing.
    const QRect both = placed & area;
    int count = 0;
    for (int y = both.top(); y <= both.bottom(); ++y)
        for (int x = both.left(); x <= both.right(); ++x) {
            // A label point 10 right and 20 down reads image pixel (20, 40), so one image pixel in
            // four is sampled.
            const QPoint at = (QPoint(x, y) - placed.topLeft()) * 2; // the picture has device pixel ratio 2
            count += image.rect().contains(at) && qAlpha(image.pixel(at)) > 128 ? 1 : 0;
        }
    return count;
}

// The window's visible buttons and texts that lie under the rectangle, by name or text.
QStringList covered_controls(MainWindow& window, const guided_tour_widget* step, const QRect& area)
{
    QStringList covered;
    // findChildren() searches the whole widget tree, the tour step included, so the step's own
    // buttons and labels have to be left out below.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // A widget can count as visible while its parents clip it away entirely, for example when
        // scrolled out; its visible region is then empty.
        if (!widget->isVisible() || step->isAncestorOf(widget) || widget->visibleRegion().isEmpty())
            continue;
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        const auto* label = qobject_cast<QLabel*>(widget);
        if (!button && !(label && !label->text().isEmpty()))
            continue;
        // Of a label, the text itself.
        const QRect part = button ? widget->rect()
                                  : label->fontMetrics().boundingRect(label->contentsRect(), int(label->alignment()),
                                                                      label->text());
        if (part.translated(widget->mapTo(&window, QPoint(0, 0))).intersects(area))
            covered << (button ? button->text() + "|" + button->toolTip() : label->text());
    }
    return covered;
}

} // namespace

// The guided tour as a new user first sees it, step by step through "Next Tip".
class test_window_tour_screenshot : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the test rows, so the windows are created with the theme in place.
    void initTestCase() { screenshot::applyTheme(); }

    void steps_keep_clear_of_the_window_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("small") << QSize(1152, 864);
        QTest::newRow("large") << QSize(1920, 1200);
    }

    // The buttons of each step lie over no control of the window, and the first step's picture
    // leaves the local bar's tiles in sight.
    void steps_keep_clear_of_the_window()
    {
        QFETCH(QSize, size);
        QTemporaryDir folder;
        for (const char* name : {"a.png", "b.png", "c.png"})
            bl::test::write_png(folder.filePath(name), QSize(60, 40));
        auto window = bl::test::make_window_on_folder(folder.path(), {{QStringLiteral("start_tour"), true}});
        window->resize(size);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The tiles must exist before the loop, because the first step's picture is measured
        // against them.
        QTRY_COMPARE(window->folder().local_row_tiles().size(), 3);
        QTRY_VERIFY(bl::test::shown_tour_step(*window));
        QTest::qWait(100);
        for (int n = 0; n < window->tour().step_count(); ++n) {
            // The shown step is asked for again in each round, after the click on "Next Tip" at
            // the end of the previous one.
            guided_tour_widget* step = bl::test::shown_tour_step(*window);
            QVERIFY2(step, qPrintable(QString::number(n)));
            QTest::qWait(50);
            const QString name = QStringLiteral("step %1").arg(n + 1);
            screenshot::save(screenshot::pictureOf(*window),
                             QStringLiteral("tour_%1_step_%2").arg(QTest::currentDataTag()).arg(n + 1));
            // A step may hide some of its three buttons; hidden ones are passed over.
            for (guided_tour_button* button : {step->close_button(), step->previous_button(), step->next_button()}) {
                if (!button->isVisible())
                    continue;
                const QRect placed = in_window(*window, button);
                QVERIFY2(window->rect().contains(placed), qPrintable(name));
                const QStringList covered = covered_controls(*window, step, placed);
                QVERIFY2(covered.isEmpty(), qPrintable(name + " " + button->text() + " over " + covered.join(", ")));
            }
            if (n == 0) {
                for (const widget_thumbnail* tile : window->folder().local_row_tiles())
                    QCOMPARE(picture_pixels_inside(*window, step->picture_label(), in_window(*window, tile)), 0);
            }
            // The last step gets no click, so the tour stays open when the loop ends and each step
            // is looked at once.
            if (n + 1 < window->tour().step_count())
                QTest::mouseClick(step->next_button(), Qt::LeftButton);
        }
    }
};

BL_SCREENSHOT_TEST_MAIN(test_window_tour_screenshot)
#include "test_window_tour_screenshot.moc"
