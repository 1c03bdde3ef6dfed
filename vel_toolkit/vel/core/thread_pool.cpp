#include "thread_pool.h"

#include <chrono>

namespace vel {

thread_pool<void>::thread_pool(int count)
{
    threads.reserve(std::size_t(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i)
        add_thread();
}

thread_pool<void>::~thread_pool()
{
    stop = true;
    while (!threads.empty())
        threads.pop_back(); // joins; a worker leaves at its next wake-up
}

void thread_pool<void>::add_thread()
{
    threads.push_back(std::make_unique<thread_wait>([this](thread& self) { worker_loop(self); }));
}

void thread_pool<void>::enqueue(job j)
{
    std::lock_guard lock(mutex);
    jobs.push_back(std::move(j));
    condition.notify_one();
}

bool thread_pool<void>::idle() const
{
    std::lock_guard lock(mutex);
    return jobs.empty() && running == 0;
}

void thread_pool<void>::worker_loop(thread& self)
{
    while (!self.stop_requested()) {
        std::unique_lock lock(mutex);
        if (!jobs.empty()) {
            ++running; // in the same hold as the removal: a job is always queued or running
            {
                job current = std::move(jobs.front());
                jobs.pop_front();
                lock.unlock();
                // Jobs catch their own exceptions; this only keeps the worker alive.
                try {
                    current(self);
                } catch (...) {
                }
            }
            --running;
        } else {
            lock.unlock();
            if (stop)
                break;
        }
        lock.lock();
        condition.wait_for(lock, std::chrono::seconds(1), [this] { return !jobs.empty(); });
    }
}

} // namespace vel
