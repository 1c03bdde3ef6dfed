/*
 * Drives a power event watcher through a backend that the test controls, then checks the signals
 * it emits and the answers it gives. Messages enter through send(), the watcher reacts with a
 * signal or with a call to the backend's virtual methods, and those calls are recorded for
 * comparison. The acknowledgement of a sleep and the report of a wake come late, so their tests
 * need a running event loop and a clock. The watcher owns its backend, so a raw pointer to it is
 * good only while the watcher lives.
 */
#include "bl_test_main.h"

#include "platform/power_backend.h"
#include "vel/system/system_power_event_watcher.h"

#include <QElapsedTimer>
#include <QSignalSpy>

namespace {

// Stands in for the system's power service: the test sends the messages and
// reads back the watcher's answers.
class scripted_power_backend : public platform::power_backend
{
public:
    bool registered() const override { return is_registered; }
    void allow_power_change(quintptr n) override { answers << QStringLiteral("allow %1").arg(n); }
    void cancel_power_change(quintptr n) override { answers << QStringLiteral("cancel %1").arg(n); }
    void set_idle_sleep_blocked(bool b) override { idle_blocked = b; }

    void send(message type, quintptr notification) { emit power_message(type, notification); }

    bool is_registered = true;
    bool idle_blocked = false;
    QStringList answers;
};

struct watcher_fixture
{
    watcher_fixture()
    {
        auto owned = std::make_unique<scripted_power_backend>();
        // Taken before the move, since the unique_ptr is null afterwards.
        backend = owned.get();
        watcher = std::make_unique<vel::system_power_event_watcher>(std::move(owned));
    }
    scripted_power_backend* backend;
    std::unique_ptr<vel::system_power_event_watcher> watcher;
};

} // namespace

class test_system_power_event_watcher : public QObject
{
    Q_OBJECT
private slots:
    void blocking_signals_only_on_change()
    {
        watcher_fixture f;
        QSignalSpy changed(f.watcher.get(), &vel::system_power_event_watcher::suspend_blocking_changed);
        f.watcher->set_suspend_blocking(false);
        QCOMPARE(changed.count(), 0);
        // Two block calls give one signal and the single unblock below lifts the block, so
        // blocking is a flag and not a count.
        f.watcher->block_suspend();
        f.watcher->block_suspend();
        QCOMPARE(changed.count(), 1);
        QVERIFY(f.backend->idle_blocked);
        f.watcher->unblock_suspend();
        QCOMPARE(changed.count(), 2);
        QVERIFY(!f.backend->idle_blocked);
    }

    void idle_sleep_question_follows_the_block()
    {
        watcher_fixture f;
        f.watcher->block_suspend();
        // Must stand before the question that triggers the message, since Qt fails a test whose
        // expected message never arrives.
        QTest::ignoreMessage(QtInfoMsg, "Inhibiting system sleep");
        f.backend->send(platform::power_backend::message::can_system_sleep, 7);
        f.watcher->unblock_suspend();
        f.backend->send(platform::power_backend::message::can_system_sleep, 8);
        QCOMPARE(f.backend->answers, (QStringList{"cancel 7", "allow 8"}));
    }

    void sleep_is_reported_at_once_and_acknowledged_later()
    {
        watcher_fixture f;
        QSignalSpy suspending(f.watcher.get(), &vel::system_power_event_watcher::suspending);
        QElapsedTimer clock;
        clock.start();
        f.backend->send(platform::power_backend::message::system_will_sleep, 3);
        QCOMPARE(suspending.count(), 1);
        // The signal came inside send(), but the answer needs the event loop, which has not run
        // yet.
        QVERIFY(f.backend->answers.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->answers, QStringList{"allow 3"}, 5000);
        // The lower limit proves the delay. The 5000 ms above is only a cap for slow machines, as
        // the wait ends once the answer is there.
        QVERIFY(clock.elapsed() >= 90);
    }

    void wake_is_reported_after_the_delay()
    {
        watcher_fixture f;
        QSignalSpy resumed(f.watcher.get(), &vel::system_power_event_watcher::resumed);
        QElapsedTimer clock;
        clock.start();
        f.backend->send(platform::power_backend::message::system_has_powered_on, 0);
        QCOMPARE(resumed.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(resumed.count(), 1, 5000);
        QVERIFY(clock.elapsed() >= 90);
    }

    void called_off_sleep_only_reports_the_abort()
    {
        watcher_fixture f;
        QSignalSpy aborted(f.watcher.get(), &vel::system_power_event_watcher::suspend_aborted);
        QSignalSpy suspending(f.watcher.get(), &vel::system_power_event_watcher::suspending);
        f.backend->send(platform::power_backend::message::system_will_not_sleep, 0);
        QCOMPARE(aborted.count(), 1);
        QCOMPARE(suspending.count(), 0);
        QVERIFY(f.backend->answers.isEmpty());
    }

    void pending_acknowledgement_dies_with_the_watcher()
    {
        watcher_fixture f;
        f.backend->send(platform::power_backend::message::system_will_sleep, 1);
        f.backend->send(platform::power_backend::message::system_has_powered_on, 0);
        // The backend goes with the watcher; the pending timers must go too.
        f.watcher.reset();
        // Runs the event loop for longer than the 90 ms the other tests measure, so that a timer
        // left behind would fire here, on destroyed objects.
        QTest::qWait(200);
    }

    void system_backend_constructs_with_or_without_a_bus()
    {
        // Uses the default backend, whose registration depends on the machine, so only the
        // watcher's own flag can be checked.
        vel::system_power_event_watcher watcher;
        watcher.block_suspend();
        QVERIFY(watcher.is_suspend_blocked());
    }

    void unregistered_backend_is_silent()
    {
        auto owned = std::make_unique<scripted_power_backend>();
        // Set before the watcher is built, so that it reads false whenever the watcher asks.
        owned->is_registered = false;
        auto* backend = owned.get();
        vel::system_power_event_watcher watcher(std::move(owned));
        QSignalSpy suspending(&watcher, &vel::system_power_event_watcher::suspending);
        backend->send(platform::power_backend::message::system_will_sleep, 1);
        QCOMPARE(suspending.count(), 0);
        QVERIFY(backend->answers.isEmpty());
    }

};

BL_TEST_MAIN(test_system_power_event_watcher)
#include "test_system_power_event_watcher.moc"
