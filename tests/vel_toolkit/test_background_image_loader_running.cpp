#include "bl_test_main.h"

#include "loader_test_gate.h"
#include "loader_test_results.h"

#include "bridges/exiftool.h"
#include "vel/image/background_image_loader.h"
#include "vel/image/background_image_loader_freeimage.h"

#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <memory>
#include <thread>

using vel::background_image_loader;
using bl::test::loader_results;
using bl::test::metadata_gate;
using bl::test::thread_hold;

// What happens to loads that are running or queued when the caller cancels,
// shuts down or lets go of the loader. A file whose name starts with "held"
// keeps its load running until the test releases it.
class test_background_image_loader_running : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString png(const QString& name, int w = 40, int h = 20)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(qRgb(10, 120, 240));
        const QString path = dir.filePath(name);
        return image.save(path, "PNG") ? path : QString();
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void cleanupTestCase() { vel::exiftool::shutdown(false); }

    void cancel_during_a_load_signals_nothing()
    {
        background_image_loader loader(background_image_loader::mode_freeimage, 10);
        metadata_gate gate;
        loader_results results(loader);
        const QString held = png("held_cancel.png");
        const QString queued = png("queued.png");
        const QString after = png("after.png");

        loader.queue_image_load(held, 100, 100);
        QVERIFY(gate.wait_until_held(20000));
        loader.queue_image_load(queued, 100, 100);
        loader.cancel_pending();
        gate.release();
        loader.queue_image_load(after, 100, 100);

        // Results come in request order, so anything of the first two would come first.
        QVERIFY(results.wait_for(1, 20000));
        QCOMPARE(results.paths(), QStringList{after});
        QCOMPARE(results.list.at(0).size, QSize(100, 50));
        QDateTime time;
        QVERIFY(!loader.load_buffered_freeimage(held, time));
        QVERIFY(loader.load_buffered_freeimage(after, time));
    }

    // After a cancel that empties the list under a step still on its way, a
    // second step is on its way too; the two must not load the same request
    // twice nor out of order.
    void one_load_at_a_time_in_request_order()
    {
        background_image_loader loader(background_image_loader::mode_freeimage, 0);
        metadata_gate gate;
        loader_results results(loader);
        const QString stale_a = png("stale_a.png");
        const QString stale_b = png("stale_b.png");
        const QString first = png("held_first.png");
        const QString second = png("second.png");

        thread_hold hold_1(&loader);
        QVERIFY(hold_1.wait_until_held(20000));
        loader.queue_image_load(stale_a, 0, 0);
        thread_hold hold_2(&loader);
        loader.queue_image_load(stale_b, 0, 0);
        hold_1.release();
        // stale_a is in the list and its step is queued behind stale_b's request.
        QVERIFY(hold_2.wait_until_held(20000));
        loader.cancel_pending();
        loader.queue_image_load(first, 0, 0);
        loader.queue_image_load(second, 0, 0);
        hold_2.release();

        QVERIFY(gate.wait_until_held(20000));
        gate.release();
        QVERIFY(results.wait_for(2, 20000));
        QCOMPARE(results.paths(), (QStringList{first, second}));
    }

    void shutdown_during_a_load()
    {
        background_image_loader loader(background_image_loader::mode_freeimage, 10);
        metadata_gate gate;
        loader_results results(loader);
        const QString held = png("held_shutdown.png");

        loader.queue_image_load(held, 10, 10);
        QVERIFY(gate.wait_until_held(20000));
        QVERIFY(!loader.shutdown(0));
        gate.release();
        QVERIFY(loader.shutdown(-1));
        QTest::qWait(50);
        QVERIFY(results.list.isEmpty());
        QDateTime time;
        QVERIFY(!loader.load_buffered_freeimage(held, time));
    }

    void front_destroyed_during_a_load_data()
    {
        QTest::addColumn<bool>("released_within_grace");
        QTest::newRow("load ends within the grace time") << true;
        QTest::newRow("load still running after it") << false;
    }
    void front_destroyed_during_a_load()
    {
        QFETCH(bool, released_within_grace);
        metadata_gate gate;
        auto* front = new vel::background_image_loader_freeimage(0);
        int signals_seen = 0;
        connect(front, &vel::background_image_loader_freeimage::signal_image_loaded, this, [&] { ++signals_seen; });
        front->queue_image_load(png("held_front.png"), 10, 10);
        QVERIFY(gate.wait_until_held(20000));
        QThread* loader_thread = gate.held_thread();
        QCOMPARE(loader_thread->objectName(), QString("Image Loading Thread"));

        std::thread releaser;
        if (released_within_grace)
            releaser = std::thread([&gate] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                gate.release();
            });
        delete front;
        if (releaser.joinable())
            releaser.join();
        if (!released_within_grace) {
            // The front let go of its loader; the thread goes on with it safely.
            QVERIFY(loader_thread->isRunning());
            gate.release();
            QVERIFY(loader_thread->wait(20000));
        }
        QTest::qWait(50);
        QCOMPARE(signals_seen, 0);
    }
};

BL_TEST_GUILESS_MAIN(test_background_image_loader_running)
#include "test_background_image_loader_running.moc"
