#include "thread_pool.h"

#include "spin_wait.h"

#include <algorithm>
#include <chrono>

namespace vel {

namespace {

// Long enough to bridge the gap between the calls of one operation (its
// passes, and the work the caller does between them) also on a busy
// machine: waking sleeping workers takes some 100 us, a large part of a
// call on a 4K picture. The spin gives the processor away between looks,
// and an idle program keeps its workers asleep.
constexpr auto spin_time = std::chrono::microseconds(500);

// The pool mutex guards a few pointer moves: a thread that finds it taken
// spins a little before the system puts it to sleep.
std::unique_lock<std::mutex> lock_briefly(std::mutex& mutex)
{
    for (int i = 0; i < 100; ++i) {
        if (mutex.try_lock())
            return std::unique_lock<std::mutex>(mutex, std::adopt_lock);
        cpu_relax();
    }
    return std::unique_lock<std::mutex>(mutex);
}

} // namespace

thread_pool<void>::thread_pool(int count)
{
    threads.reserve(std::size_t(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        add_thread();
}

thread_pool<void>::~thread_pool()
{
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    condition.notify_all(); // idle workers leave now; busy ones after the queue is empty
    while (!threads.empty())
        threads.pop_back(); // joins
}

void thread_pool<void>::add_thread()
{
    threads.push_back(std::make_unique<thread_wait>([this](thread& self) { worker_loop(self); }));
}

void thread_pool<void>::enqueue(job j)
{
    int asleep = 0;
    {
        const std::unique_lock lock = lock_briefly(mutex);
        jobs.push_back(std::move(j));
        queued.store(int(jobs.size()), std::memory_order_release);
        asleep = sleeping;
    }
    if (asleep > 0)
        wake(1);
}

void thread_pool<void>::enqueue_copies(const job& j, int count)
{
    if (count < 1)
        return;
    int asleep = 0;
    {
        const std::unique_lock lock = lock_briefly(mutex);
        for (int i = 0; i < count; ++i)
            jobs.push_back(j);
        queued.store(int(jobs.size()), std::memory_order_release);
        asleep = sleeping;
    }
    // Spinning workers see the jobs without being woken.
    const int woken = std::min(count, asleep);
    if (woken > 1 && woken == asleep)
        condition.notify_all();
    else
        wake(woken);
}

void thread_pool<void>::wake(int count)
{
    for (int i = 0; i < count; ++i)
        condition.notify_one();
}

bool thread_pool<void>::idle() const
{
    std::lock_guard lock(mutex);
    return jobs.empty() && running == 0;
}

bool thread_pool<void>::jobs_arrived_meanwhile() const
{
    return spin_until([this] { return queued.load(std::memory_order_acquire) > 0 || stop; }, spin_time);
}

void thread_pool<void>::worker_loop(thread& self)
{
    bool ran = false;
    for (;;) {
        job current;
        {
            std::unique_lock lock = lock_briefly(mutex);
            if (jobs.empty() && !stop && ran) {
                lock.unlock();
                jobs_arrived_meanwhile();
                lock = lock_briefly(mutex);
            }
            if (jobs.empty() && !stop) {
                ++sleeping;
                condition.wait(lock, [this] { return !jobs.empty() || stop; });
                --sleeping;
            }
            if (jobs.empty())
                return; // stopped, and nothing is left to do
            ++running; // in the same hold as the removal: a job is always queued or running
            current = std::move(jobs.front());
            jobs.pop_front();
            queued.store(int(jobs.size()), std::memory_order_release);
        }
        // Jobs catch their own exceptions; this only keeps the worker alive.
        try {
            current(self);
        } catch (...) {
        }
        current = nullptr;
        --running;
        ran = true;
    }
}

} // namespace vel
