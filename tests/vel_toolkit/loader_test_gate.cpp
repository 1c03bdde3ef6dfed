/*
 * Stops a thread at a known point, so that loader tests can fix the order of events. metadata_gate
 * holds a thread inside the tag-reading hook, thread_hold inside a queued call; a test waits with
 * wait_until_held(), arranges its work and then calls release(). The lambdas share ownership of
 * the semaphores and flags, so a held thread can still use them after the gate object has gone.
 */
#include "loader_test_gate.h"

#include "bridges/exiftool.h"
#include "vel/image/metadata_bridge.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

namespace bl::test {

struct metadata_gate::state
{
    std::atomic<bool> released{false};
    std::atomic<QThread*> thread{nullptr};
    QSemaphore held;
};

namespace {

void hold_in_gate(metadata_gate::state& s)
{
    // Stored before the semaphore is released, so held_thread() is set once wait_until_held() has
    // returned true.
    s.thread = QThread::currentThread();
    s.held.release();
    // The flag is never reset: after release(), later "held" files pass straight through.
    while (!s.released)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

metadata_gate::metadata_gate() : shared(std::make_shared<state>())
{
    vel::exiftool::install_metadata_bridge();
    vel::metadata_bridge hook;
    hook.read_tags = [s = shared](const QString& path, bool group_prefixes, bool log_tags) {
        if (QFileInfo(path).fileName().startsWith(QLatin1String("held")))
            hold_in_gate(*s);
        return vel::exiftool::read_tags(path, group_prefixes, log_tags);
    };
    hook.write_tags = [](const QString& path, const vel::exif_tag_map& tags) {
        return vel::exiftool::write_tags(path, tags);
    };
    hook.remove_nonwriteable_tags = [](const vel::exif_tag_map& tags, bool keep_file_names) {
        return vel::exiftool::remove_nonwriteable_tags(tags, keep_file_names);
    };
    vel::set_metadata_bridge(std::move(hook));
}

metadata_gate::~metadata_gate()
{
    // Comes first, so that no reader is left spinning after the gate has gone.
    release();
    vel::exiftool::install_metadata_bridge();
}

bool metadata_gate::wait_until_held(int ms)
{
    return shared->held.tryAcquire(1, ms);
}

void metadata_gate::release()
{
    shared->released = true;
}

QThread* metadata_gate::held_thread() const
{
    return shared->thread;
}

thread_hold::thread_hold(QObject* lives_in_thread)
{
    QMetaObject::invokeMethod(
        lives_in_thread,
        [entered = entered, leave = leave] {
            entered->release();
            leave->acquire();
        },
        Qt::QueuedConnection);
}

thread_hold::~thread_hold()
{
    release();
}

bool thread_hold::wait_until_held(int ms)
{
    return entered->tryAcquire(1, ms);
}

void thread_hold::release()
{
    // Lets the destructor follow an explicit release() without adding a second permit.
    if (!released)
        leave->release();
    released = true;
}

} // namespace bl::test
