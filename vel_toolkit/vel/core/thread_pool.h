#pragma once

#include "thread_wait.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vel {

template<class Result>
class thread_pool;

// A fixed set of workers taking jobs from one first-in, first-out queue.
// It grows on request and never shrinks.
template<>
class thread_pool<void>
{
public:
    using job = std::function<void(thread&)>;

    explicit thread_pool(int count);
    thread_pool(const thread_pool&) = delete;
    thread_pool& operator=(const thread_pool&) = delete;
    ~thread_pool();

    void add_thread();
    void enqueue(job j);
    // count copies of the job in one hold of the queue, each woken for.
    void enqueue_copies(const job& j, int count);

    int size() const { return int(threads.size()); }
    // True when no job is queued or running; both read under the queue mutex.
    bool idle() const;

private:
    void worker_loop(thread& self);
    void wake(int count);
    // A worker that just ran a job looks for the next one a little while
    // before it sleeps: calls often come in quick succession (the passes of
    // one operation), and a sleeping worker costs a system call to wake.
    bool jobs_arrived_meanwhile() const;

    std::vector<std::unique_ptr<thread_wait>> threads;
    std::deque<job> jobs;
    mutable std::mutex mutex;
    std::atomic<bool> stop{false};
    std::condition_variable condition;
    std::atomic<std::int64_t> running{0};
    std::atomic<int> queued{0}; // jobs.size(), readable without the mutex
    int sleeping = 0;           // workers waiting on the condition; under the mutex
};

} // namespace vel
