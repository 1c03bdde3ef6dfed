#include "bl_test_main.h"

#include "vel/image/image_thread_registry.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Records the thread its last owner dropped it on.
struct dropped_where
{
    std::atomic<int>* drops = nullptr;
    std::thread::id* thread = nullptr;

    dropped_where(std::atomic<int>& count, std::thread::id& where) : drops(&count), thread(&where) {}
    dropped_where(dropped_where&& other) noexcept : drops(other.drops), thread(other.thread)
    {
        other.drops = nullptr;
    }
    ~dropped_where()
    {
        if (!drops)
            return;
        *thread = std::this_thread::get_id();
        ++*drops;
    }
};

// Takes a while to go, as a large bitmap does.
struct slow_to_go : dropped_where
{
    using dropped_where::dropped_where;
    ~slow_to_go() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }
};

} // namespace

class test_image_thread_registry : public QObject
{
    Q_OBJECT

private slots:
    // A released picture is destroyed once, off the caller's thread, and stop_all() waits for it.
    void release_meanwhile_destroys_elsewhere_and_is_waited_for()
    {
        std::atomic<int> drops = 0;
        std::thread::id where;
        vel::image_thread_registry::release_meanwhile(dropped_where(drops, where));
        vel::image_thread_registry::stop_all();
        QCOMPARE(drops.load(), 1);
        QVERIFY(where != std::this_thread::get_id());
    }

    // What the work holds may be pixels of the image libraries, which shut
    // down right after stop_all(): it must be gone when stop_all() returns.
    void stop_all_waits_until_the_work_is_destroyed()
    {
        std::atomic<int> drops = 0;
        std::thread::id where;
        auto held = std::make_shared<slow_to_go>(drops, where);
        vel::image_thread_registry::run_detached([held = std::move(held)] {});
        vel::image_thread_registry::stop_all();
        QCOMPARE(drops.load(), 1);
    }
};

BL_TEST_GUILESS_MAIN(test_image_thread_registry)
#include "test_image_thread_registry.moc"
