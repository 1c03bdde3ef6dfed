#include "thread_pool.h"

namespace vel {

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
    std::unique_lock lock(mutex);
    for (;;) {
        condition.wait(lock, [this] { return !jobs.empty() || stop; });
        if (jobs.empty())
            return; // stopped, and nothing is left to do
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
        lock.lock();
        --running;
    }
}

} // namespace vel
