#include "bl_test_main.h"

#include "vel/image/decode_budget.h"
#include "vel/image/image_freeimage.h"

#include <QSettings>
#include <QTest>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

constexpr qint64 mb = 1000 * 1000;

// Holds a reservation on a thread of its own until told to let go.
struct holder
{
    std::promise<void> let_go;
    std::future<bool> granted;
    std::thread thread;

    explicit holder(qint64 bytes)
    {
        std::promise<bool> result;
        granted = result.get_future();
        thread = std::thread([bytes, result = std::move(result), wait = let_go.get_future()]() mutable {
            vel::decode_budget::reservation held = vel::decode_budget::reserve(bytes);
            result.set_value(held.granted());
            wait.wait();
        });
    }
    ~holder()
    {
        release();
    }
    void release()
    {
        if (!thread.joinable())
            return;
        let_go.set_value();
        thread.join();
    }
};

} // namespace

// One budget for the decodes that run at once: what does not fit waits for
// what runs, and nobody waits where waiting could never end or would freeze
// the window.
class test_decode_budget : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A cap of 10 MP: 70 MB for all decodes together.
        QSettings().setValue(vel::image_freeimage::image_decode_max_megapixels_key, 10.0);
        QCOMPARE(vel::decode_budget::total(), 70 * mb);
        QCOMPARE(vel::decode_budget::held(), 0);
    }

    void cleanup() { QSettings().remove(vel::image_freeimage::image_decode_max_megapixels_key); }

    void more_than_the_whole_budget_is_refused()
    {
        const bool kept = std::async(std::launch::async, [] {
            const bool refused = !vel::decode_budget::reserve(70 * mb + 1);
            vel::decode_budget::reservation all = vel::decode_budget::reserve(70 * mb);
            const bool held = all.granted() && vel::decode_budget::held() == 70 * mb;
            all.release();
            return refused && held && vel::decode_budget::held() == 0;
        }).get();
        QVERIFY(kept);
    }

    // A decode that does not fit beside the running ones starts when they end.
    void a_decode_waits_for_room()
    {
        holder first(50 * mb);
        QVERIFY(first.granted.get());
        std::atomic<bool> second_started{false};
        auto second = std::async(std::launch::async, [&second_started] {
            vel::decode_budget::reservation held = vel::decode_budget::reserve(40 * mb);
            second_started = true;
            return held.granted() && vel::decode_budget::held() <= 70 * mb;
        });
        QCOMPARE(second.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
        QVERIFY(!second_started);
        QCOMPARE(vel::decode_budget::held(), 50 * mb);
        first.release();
        QVERIFY(second.get());
        QCOMPARE(vel::decode_budget::held(), 0);
    }

    // Small decodes that fit go on side by side.
    void decodes_that_fit_run_together()
    {
        holder first(30 * mb);
        holder second(30 * mb);
        QVERIFY(first.granted.get());
        QVERIFY(second.granted.get());
        QCOMPARE(vel::decode_budget::held(), 60 * mb);
    }

    // The GUI thread, and a thread that holds bytes already, get what fits now or nothing.
    void no_wait_on_the_gui_thread_or_for_oneself()
    {
        holder other(50 * mb);
        QVERIFY(other.granted.get());
        QVERIFY(!vel::decode_budget::reserve(40 * mb));
        QVERIFY(vel::decode_budget::reserve(20 * mb));
        other.release();

        const bool nested = std::async(std::launch::async, [] {
            vel::decode_budget::reservation outer = vel::decode_budget::reserve(50 * mb);
            const bool refused = !vel::decode_budget::reserve(40 * mb);
            vel::decode_budget::reservation inner = vel::decode_budget::reserve(20 * mb);
            return outer.granted() && refused && inner.granted() && vel::decode_budget::held() == 70 * mb;
        }).get();
        QVERIFY(nested);
        QCOMPARE(vel::decode_budget::held(), 0);
    }
};

BL_TEST_GUILESS_MAIN(test_decode_budget)
#include "test_decode_budget.moc"
