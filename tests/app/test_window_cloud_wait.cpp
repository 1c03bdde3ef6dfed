#include "bl_test_main.h"
#include "window_fixture.h"

#include "dam/widget_thumbnail.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace {

// A cloud tile whose download is on its way, so a wait for it waits.
widget_thumbnail* downloading_tile(QWidget* parent)
{
    auto* tile = new widget_thumbnail(QStringLiteral("a.png"), parent);
    tile->set_entry_kind(widget_thumbnail::cloud);
    tile->origin.connection_id = QStringLiteral("c1");
    tile->origin.asset_id = QStringLiteral("a-1");
    tile->origin.name = QStringLiteral("a.png");
    tile->transfer_active = true;
    return tile;
}

} // namespace

// The multi-image edit waits for each cloud asset in an event loop of its
// own; whatever goes away meanwhile must neither crash it nor keep it waiting.
class test_window_cloud_wait : public QObject
{
    Q_OBJECT

private slots:
    void window_closed_during_the_wait_closes_after_it()
    {
        QPointer<MainWindow> window = bl::test::make_window_on_folder(QString()).release();
        window->setAttribute(Qt::WA_DeleteOnClose);
        widget_thumbnail* tile = downloading_tile(window);
        QTimer::singleShot(0, window, [window] { window->close(); });
        QVERIFY(!window->wait_for_cloud_thumbnail(tile));
        // The caller of the wait goes on in a window that still exists...
        QVERIFY(window);
        QVERIFY(!window->dam().is_waiting_for_view());
        // ...and the close the user asked for follows once it has returned.
        QTRY_VERIFY(!window);
    }

    void tile_gone_during_the_wait_ends_it()
    {
        auto window = bl::test::make_window_on_folder(QString());
        QPointer<widget_thumbnail> tile = downloading_tile(window.get());
        QTimer::singleShot(0, window.get(), [tile] { delete tile.data(); });
        // Ends the wait if nothing else does, so that a failure cannot hang the run.
        QTimer::singleShot(10000, window.get(), [&window] { window->finish_cloud_view_wait(false); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!window->wait_for_cloud_thumbnail(tile));
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!tile);
    }
};

BL_TEST_MAIN(test_window_cloud_wait)
#include "test_window_cloud_wait.moc"
