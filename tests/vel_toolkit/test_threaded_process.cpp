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
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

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
    std::sort(seen.begin(), seen.end(), [columns](const QRect& a, const QRect& b) {
        return columns ? a.left() < b.left() : a.top() < b.top();
    });
    return seen;
}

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
        QTest::newRow("10 rows in 4 bands, last takes the rest")
            << QRect(0, 0, 7, 10) << false << 4
            << QList<QRect>{rows(0, 0, 6, 1), rows(0, 2, 6, 3), rows(0, 4, 6, 5), rows(0, 6, 6, 9)};
        QTest::newRow("3 rows in 8 bands: one call") << QRect(0, 0, 5, 3) << false << 8 << QList<QRect>{rows(0, 0, 4, 2)};
        QTest::newRow("one band is the whole rectangle") << QRect(2, 3, 4, 5) << false << 1 << QList<QRect>{QRect(2, 3, 4, 5)};
        QTest::newRow("columns from a left edge above 0")
            << rows(5, 0, 14, 9) << true << 2 << QList<QRect>{rows(5, 0, 9, 9), rows(10, 0, 14, 9)};
        QTest::newRow("rows from a top edge above 0")
            << rows(0, 4, 3, 8) << false << 2 << QList<QRect>{rows(0, 4, 3, 5), rows(0, 6, 3, 8)};
        QTest::newRow("empty rectangle: never called") << QRect(0, 0, 0, 4) << false << 3 << QList<QRect>{};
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
        vel::global_storage<std::string, int>::erase("custom_core_count");
        vel::global_storage<std::string, int>::insert("custom_core_count", 8);
        vel::image_unified<vel::image_crossbreed> image(4, 3, true);
        std::mutex m;
        std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> ranges;
        std::vector<unsigned> offsets;
        std::atomic<bool> widths_right = true;
        vel::image_threaded_process(image, [&](auto& img, vel::unified_pixel_iterator b, vel::unified_pixel_iterator e, unsigned offset) {
            std::lock_guard lock(m);
            ranges.emplace_back(b.ptr - img.data_ptr(), e.ptr - img.data_ptr());
            offsets.push_back(offset);
            if (b.width != 4 || b.first != img.data_ptr())
                widths_right = false;
        });
        vel::global_storage<std::string, int>::erase("custom_core_count");
        QVERIFY(widths_right);
        QCOMPARE(int(ranges.size()), 8);
        int empty = 0;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            if (ranges[i].first == ranges[i].second)
                ++empty;
            else
                QCOMPARE(ranges[i], std::make_pair(std::ptrdiff_t(0), std::ptrdiff_t(3 * 4 * 4)));
            QCOMPARE(std::ptrdiff_t(offsets[i]), ranges[i].first);
        }
        QCOMPARE(empty, 7);
    }

    void pool_grows_to_the_band_count_and_keeps_it()
    {
        const int before = vel::image_threaded_process_threads.size();
        QVERIFY(before >= 4);
        std::atomic<int> calls = 0;
        vel::threaded_process(QRect(0, 0, 1, 100), [&](const QRect&) { ++calls; }, false, before + 8);
        QCOMPARE(calls.load(), before + 8);
        QCOMPARE(vel::image_threaded_process_threads.size(), before + 8);
        vel::threaded_process(QRect(0, 0, 1, 100), [](const QRect&) {}, false, 2);
        QCOMPARE(vel::image_threaded_process_threads.size(), before + 8);
    }

    void concurrent_callers_run_one_after_the_other()
    {
        std::atomic<int> active[2] = {0, 0};
        std::atomic<bool> overlapped = false;
        const auto call = [&](int me) {
            for (int round = 0; round < 5; ++round) {
                vel::threaded_process(QRect(0, 0, 1, 8), [&, me](const QRect&) {
                    ++active[me];
                    for (int i = 0; i < 5; ++i) {
                        if (active[1 - me] > 0)
                            overlapped = true;
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                    --active[me];
                }, false, 4);
            }
        };
        std::thread a(call, 0);
        std::thread b(call, 1);
        a.join();
        b.join();
        QVERIFY(!overlapped);
    }

    void throwing_band_reaches_the_caller_after_all_bands()
    {
        for (const bool assertion : {false, true}) {
            std::atomic<int> finished = 0;
            bool caught = false;
            try {
                vel::threaded_process(QRect(0, 0, 1, 4), [&](const QRect& band) {
                    if (band.top() == 1) {
                        if (assertion)
                            VEL_ASSERT(band.top() == 0);
                        throw std::runtime_error("band failed");
                    }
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
            for (int i = 0; i < 6; ++i)
                pool.enqueue([&ran](vel::thread&) { ++ran; });
        }
        QCOMPARE(ran.load(), 20 * 6);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }
};

BL_TEST_GUILESS_MAIN(test_threaded_process)
#include "test_threaded_process.moc"
