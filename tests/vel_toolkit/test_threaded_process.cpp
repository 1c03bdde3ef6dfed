/*
 * Tests how work on a rectangle or an image is cut into bands and run on a shared pool of threads.
 * The band function may run on several threads at once, so the tests collect results under a mutex
 * or in atomics and compare them after the call has returned, when the bands are done. Further
 * tests cover calls that overlap, calls made from inside a band, exceptions, the choice of band
 * count, and the end of a pool. The shared pool outlives each test and can have grown in an
 * earlier one, so its size is read and not assumed.
 */
#include "bl_test_main.h"

#include "vel/core/global_storage.h"
#include "vel/image/image_threaded_process.h"
#include "vel/image/image_unified_crossbreed.h"
#include "vel/core/toolkit_assert.h"

#include <QElapsedTimer>
#include <QList>
#include <QRect>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// Lets QList<QRect> be a column of the test table and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<QRect>)

namespace {

// Bands in the order the band function saw them, sorted by their start.
QList<QRect> bands_of(const QRect& rect, bool columns, int n)
{
    std::mutex m;
    QList<QRect> seen;
    vel::threaded_process(rect, [&](const QRect& band) {
        std::lock_guard lock(m);
        seen.append(band);
    }, columns, n);
    // Bands finish in no fixed order, so they must be sorted before they can be compared with a
    // list.
    std::sort(seen.begin(), seen.end(), [columns](const QRect& a, const QRect& b) {
        return columns ? a.left() < b.left() : a.top() < b.top();
    });
    return seen;
}

// Takes inclusive corners, unlike QRect's constructor with a width and height: rows(0, 0, 6, 1) is
// 7 wide and 2 high.
QRect rows(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

class test_threaded_process : public QObject
{
    Q_OBJECT
private slots:
    void rectangle_bands_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("columns");
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<QRect>>("expected");
        // 10 / 4 gives 2 rows a band, and the last band adds the remainder of 2 to its own, so it
        // covers rows 6 to 9.
        QTest::newRow("10 rows in 4 bands, last takes the rest")
            << QRect(0, 0, 7, 10) << false << 4
            << QList<QRect>{rows(0, 0, 6, 1), rows(0, 2, 6, 3), rows(0, 4, 6, 5), rows(0, 6, 6, 9)};
        // With fewer rows than bands the work is not cut into single rows but done in one call.
        QTest::newRow("3 rows in 8 bands: one call") << QRect(0, 0, 5, 3) << false << 8 << QList<QRect>{rows(0, 0, 4, 2)};
        QTest::newRow("one band is the whole rectangle") << QRect(2, 3, 4, 5) << false << 1 << QList<QRect>{QRect(2, 3, 4, 5)};
        QTest::newRow("columns from a left edge above 0")
            << rows(5, 0, 14, 9) << true << 2 << QList<QRect>{rows(5, 0, 9, 9), rows(10, 0, 14, 9)};
        // 5 rows in 2 bands are 2 and 3: rows 4 to 5, then 6 to 8. The offset of the top edge must
        // be added to each start.
        QTest::newRow("rows from a top edge above 0")
            << rows(0, 4, 3, 8) << false << 2 << QList<QRect>{rows(0, 4, 3, 5), rows(0, 6, 3, 8)};
        QTest::newRow("empty rectangle: never called") << QRect(0, 0, 0, 4) << false << 3 << QList<QRect>{};
        // The height is 2 - 5 + 1 = -2, so a negative size must be treated like an empty one.
        QTest::newRow("bottom above top: never called") << rows(0, 5, 3, 2) << false << 2 << QList<QRect>{};
    }
    void rectangle_bands()
    {
        QFETCH(QRect, rect);
        QFETCH(bool, columns);
        QFETCH(int, n);
        QFETCH(QList<QRect>, expected);
        QCOMPARE(bands_of(rect, columns, n), expected);
    }

    void pixel_ranges_cover_whole_rows()
    {
        vel::image_unified<vel::image_crossbreed> image(4, 3, true);
        std::mutex m;
        std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> ranges;
        std::vector<unsigned> offsets;
        std::atomic<bool> widths_right = true;
        // Asks for 8 ranges of an image with 3 rows. The function is still called 8 times: one
        // range takes the whole image and the other seven are empty.
        vel::image_threaded_process<vel::image_crossbreed, 8>(image, [&](auto& img, vel::unified_pixel_iterator b, vel::unified_pixel_iterator e, unsigned offset) {
            std::lock_guard lock(m);
            ranges.emplace_back(b.ptr - img.data_ptr(), e.ptr - img.data_ptr());
            offsets.push_back(offset);
            // Every range, empty or not, must carry the row width and the start of the whole
            // image, since position is worked out from them. A flag is set here because QCOMPARE
            // would only leave the lambda.
            if (b.width != 4 || b.first != img.data_ptr())
                widths_right = false;
        });
        QVERIFY(widths_right);
        QCOMPARE(int(ranges.size()), 8);
        int empty = 0;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            if (ranges[i].first == ranges[i].second)
                ++empty;
            else
                QCOMPARE(ranges[i], std::make_pair(std::ptrdiff_t(0), std::ptrdiff_t(3 * 4 * 4)));
            // The offset passed along must be the distance of the range's start from the start of
            // the image.
            QCOMPARE(std::ptrdiff_t(offsets[i]), ranges[i].first);
        }
        QCOMPARE(empty, 7);
    }

    void pool_grows_to_the_band_count_and_keeps_it()
    {
        const int before = vel::image_threaded_process_threads.size();
        QVERIFY(before >= 4);
        std::atomic<int> calls = 0;
        // One band per row at most, so 100 rows give each of the before + 8 bands its own work as
        // long as the pool starts with 92 threads or fewer.
        vel::threaded_process(QRect(0, 0, 1, 100), [&](const QRect&) { ++calls; }, false, before + 8);
        QCOMPARE(calls.load(), before + 8);
        QCOMPARE(vel::image_threaded_process_threads.size(), before + 8);
        // A call with only 2 bands must not shrink the pool again.
        vel::threaded_process(QRect(0, 0, 1, 100), [](const QRect&) {}, false, 2);
        QCOMPARE(vel::image_threaded_process_threads.size(), before + 8);
    }

    // A call of one thread no longer waits for a call of another to end: the
    // first call's bands wait here for the second call, which the old lock
    // held for a whole call would have kept out until they gave up.
    void calls_of_two_threads_run_side_by_side()
    {
        std::promise<void> second_done;
        std::shared_future<void> done = second_done.get_future().share();
        std::promise<void> first_started;
        std::atomic<int> waited_out = 0;
        std::thread first([&] {
            // Four bands reach this point, but a promise may be set only once, and a second
            // set_value() would throw. The exchange lets just the first band through.
            std::atomic<bool> announced = false;
            vel::threaded_process(QRect(0, 0, 1, 4), [&](const QRect&) {
                if (!announced.exchange(true))
                    first_started.set_value();
                // The time limit turns a blocked second call into a counted failure instead of a
                // test that hangs.
                if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
                    ++waited_out;
            }, false, 4);
        });
        // Makes sure the first call is under way, with its bands waiting, before the second one
        // starts.
        first_started.get_future().wait();
        std::atomic<int> calls = 0;
        vel::threaded_process(QRect(0, 0, 1, 4), [&](const QRect&) { ++calls; }, false, 4);
        // Set only after the second call has returned, so bands that see it in time prove that the
        // two calls overlapped.
        second_done.set_value();
        first.join();
        QCOMPARE(calls.load(), 4);
        QCOMPARE(waited_out.load(), 0);
    }

    // Every worker busy with a band that starts a call of its own: the inner
    // calls end because their callers run their bands themselves.
    void bands_may_start_calls_of_their_own()
    {
        // One outer band for each thread in the pool, so that no worker is left idle to serve the
        // inner calls.
        const int outer = vel::image_threaded_process_threads.size();
        std::atomic<int> inner_calls = 0;
        auto finished = std::make_shared<std::promise<void>>();
        std::future<void> ended = finished->get_future();
        std::thread caller([&, finished] {
            vel::threaded_process(QRect(0, 0, 1, outer), [&](const QRect&) {
                vel::threaded_process(QRect(0, 0, 1, 8), [&](const QRect&) { ++inner_calls; }, false, 8);
            }, false, outer);
            finished->set_value();
        });
        // join() has no time limit, so the future is waited for first. A thread that is still
        // joinable when destroyed ends the program, hence the detach below.
        const bool in_time = ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!in_time) {
            caller.detach(); // stuck for good; the process ends with the test
            QFAIL("a band that started a call never ended");
        }
        caller.join();
        QCOMPARE(inner_calls.load(), outer * 8);
    }

    // Calls that take their count from the setting use as many bands as the
    // work is worth, a few per thread; one band runs on the calling thread,
    // waking no worker.
    void setting_counts_follow_the_work_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("columns");
        QTest::addColumn<int>("bytes_per_pixel");
        QTest::addColumn<int>("expected");
        // 150 x 100 pixels of 8 bytes are 120,000 bytes, less than the 262,144 that make one band.
        QTest::newRow("thumbnail: one band") << QRect(0, 0, 150, 100) << false << 8 << 1;
        // About 18.4 million bytes would be worth some 70 bands, but the limit is 4 x 8 = 32.
        QTest::newRow("display: four for each of eight threads") << QRect(0, 0, 1920, 1200) << false << 8 << 32;
        // 256 x 384 x 8 is 786,432 bytes, exactly 3 x 256 KiB. Twice the bytes per pixel gives 6
        // in the next row.
        QTest::newRow("a band per 256 KiB") << QRect(0, 0, 256, 384) << false << 8 << 3;
        QTest::newRow("heavier pixels, more bands") << QRect(0, 0, 256, 384) << false << 16 << 6;
        // 2.4 million bytes would be worth about 9 bands, but 3 columns can be cut into 3 at most.
        QTest::newRow("columns: never more than columns") << QRect(0, 0, 3, 100000) << true << 8 << 3;
        QTest::newRow("empty: once, and skipped") << QRect(0, 0, 0, 50) << false << 8 << 0;
    }
    void setting_counts_follow_the_work()
    {
        QFETCH(QRect, rect);
        QFETCH(bool, columns);
        QFETCH(int, bytes_per_pixel);
        QFETCH(int, expected);
        // insert() keeps a value that is already there, so an earlier setting has to be erased
        // first.
        vel::global_storage<std::string, int>::erase("custom_core_count");
        vel::global_storage<std::string, int>::insert("custom_core_count", 8);
        std::mutex m;
        int calls = 0;
        std::int64_t covered = 0;
        // A band count of 0 means that the count is taken from the setting and the size of the
        // work.
        vel::threaded_process(rect, [&](const QRect& band) {
            std::lock_guard lock(m);
            ++calls;
            covered += std::int64_t(band.width()) * band.height();
        }, columns, 0, bytes_per_pixel);
        const std::thread::id caller = std::this_thread::get_id();
        std::thread::id ran_on;
        vel::threaded_process(rect, [&](const QRect&) { ran_on = std::this_thread::get_id(); }, columns, 0,
                              bytes_per_pixel);
        // Erased before the comparisons, because a failing QCOMPARE returns at once and would
        // leave the setting to later tests.
        vel::global_storage<std::string, int>::erase("custom_core_count");
        QCOMPARE(calls, expected);
        // The areas must add up to the whole rectangle, so with the count right a missing strip
        // still shows. An empty rectangle gives 0 on both sides.
        QCOMPARE(covered, std::int64_t(rect.width()) * rect.height());
        if (expected == 1)
            QCOMPARE(ran_on, caller);
    }

    void throwing_band_reaches_the_caller_after_all_bands()
    {
        // Runs once with a plain exception and once with a failed toolkit assertion, as both must
        // reach the caller.
        for (const bool assertion : {false, true}) {
            std::atomic<int> finished = 0;
            bool caught = false;
            try {
                vel::threaded_process(QRect(0, 0, 1, 4), [&](const QRect& band) {
                    // Four rows in four bands have the tops 0 to 3, so exactly one band throws.
                    if (band.top() == 1) {
                        if (assertion)
                            VEL_ASSERT(band.top() == 0);
                        throw std::runtime_error("band failed");
                    }
                    // The other three bands finish late on purpose. If the call passed the
                    // exception on without waiting for them, finished would be below 3.
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ++finished;
                }, false, 4);
            } catch (const std::exception& e) {
                caught = true;
                QCOMPARE(QByteArray(e.what()).startsWith("assert \""), assertion);
            }
            QVERIFY(caught);
            QCOMPARE(finished.load(), 3);
        }
        // The pool is not left waiting on a raised running count.
        std::atomic<int> calls = 0;
        vel::threaded_process(QRect(0, 0, 1, 4), [&](const QRect&) { ++calls; }, false, 4);
        QCOMPARE(calls.load(), 4);
    }

    // Stopping wakes the idle workers at once and still runs what was queued.
    // Workers that only looked for the stop on a time-out made each pool, and
    // every process linking the toolkit, wait about a second at its end.
    void stopping_pools_drain_and_end_at_once()
    {
        QElapsedTimer clock;
        clock.start();
        std::atomic<int> ran = 0;
        for (int round = 0; round < 20; ++round) {
            vel::thread_pool<void> pool(4);
            // Six jobs for four workers, so some can still be queued when the pool is destroyed at
            // the end of the round. The counter is declared outside the loop because it must
            // outlive the pool.
            for (int i = 0; i < 6; ++i)
                pool.enqueue([&ran](vel::thread&) { ++ran; });
        }
        QCOMPARE(ran.load(), 20 * 6);
        // Ending 20 pools at about a second each would take some 20 seconds, so the limit of 10
        // tells the two behaviours apart.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }
};

BL_TEST_GUILESS_MAIN(test_threaded_process)
#include "test_threaded_process.moc"
