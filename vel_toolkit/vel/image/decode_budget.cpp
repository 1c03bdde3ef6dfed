#include "decode_budget.h"

#include "image_decode_guard.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace vel {

namespace {

struct shared_state
{
    std::mutex mutex;
    std::condition_variable changed;
    qint64 held = 0;
    // Tickets of the waiting decodes, the first one served first: a large
    // picture is not overtaken for ever by a row of small ones.
    std::deque<quint64> waiting;
    quint64 next_ticket = 0;
};

shared_state& state()
{
    static shared_state* s = new shared_state; // decodes may outlive static destruction
    return *s;
}

// Bytes this thread holds: a second reservation must not wait for the first.
thread_local qint64 held_by_this_thread = 0;

bool on_gui_thread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void give_back(qint64 bytes)
{
    shared_state& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.held -= bytes;
    }
    held_by_this_thread -= bytes;
    s.changed.notify_all();
}

} // namespace

decode_budget::reservation::reservation(reservation&& other) noexcept
    : bytes_(std::exchange(other.bytes_, 0)), granted_(std::exchange(other.granted_, false))
{
}

decode_budget::reservation& decode_budget::reservation::operator=(reservation&& other) noexcept
{
    if (this != &other) {
        release();
        bytes_ = std::exchange(other.bytes_, 0);
        granted_ = std::exchange(other.granted_, false);
    }
    return *this;
}

decode_budget::reservation::~reservation()
{
    release();
}

void decode_budget::reservation::release()
{
    if (granted_ && bytes_ > 0)
        give_back(bytes_);
    granted_ = false;
    bytes_ = 0;
}

decode_budget::reservation decode_budget::reserve(qint64 bytes)
{
    bytes = std::max<qint64>(bytes, 0);
    const qint64 whole = total();
    if (bytes > whole)
        return reservation(bytes, false);
    shared_state& s = state();
    std::unique_lock lock(s.mutex);
    if (held_by_this_thread > 0 || on_gui_thread()) {
        if (s.held + bytes > whole)
            return reservation(bytes, false);
    } else {
        const quint64 ticket = s.next_ticket++;
        s.waiting.push_back(ticket);
        s.changed.wait(lock, [&] { return s.waiting.front() == ticket && s.held + bytes <= whole; });
        s.waiting.pop_front();
    }
    s.held += bytes;
    lock.unlock();
    held_by_this_thread += bytes;
    // The next in line may fit beside this one.
    s.changed.notify_all();
    return reservation(bytes, true);
}

qint64 decode_budget::total()
{
    return decode_byte_budget();
}

qint64 decode_budget::held()
{
    shared_state& s = state();
    std::lock_guard lock(s.mutex);
    return s.held;
}

} // namespace vel
