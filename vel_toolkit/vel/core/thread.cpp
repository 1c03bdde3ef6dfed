/*
 * Runs a work function on a system thread that starts in the constructor. Stopping is cooperative:
 * the destructor raises the stop flag and waits for the work to return.
 */
#include "thread.h"

#include <mutex>

namespace vel {

namespace {
int next_thread_id()
{
    static std::mutex mutex;
    static int counter = 0;
    std::lock_guard lock(mutex);
    return ++counter;
}
} // namespace

thread::thread(work_function work_) : id_(next_thread_id()), work(std::move(work_))
{
    // Both flags are set before the thread starts, because do_work() ends by setting them to true.
    finished_ = false;
    stop_ = false;
    system_thread = std::make_shared<std::thread>([this] { do_work(); });
}

thread::~thread()
{
    stop_ = true;
    join();
}

void thread::do_work()
{
    if (work)
        work(*this);
    // Frees what the function captured, on this thread, before finished() turns true.
    work = nullptr;
    finished_ = true;
    stop_ = true;
}

void thread::join()
{
    // A thread that joins itself gets an exception; joinable() turns a repeated join() into a
    // no-op.
    if (system_thread && system_thread->joinable() && system_thread->get_id() != std::this_thread::get_id())
        system_thread->join();
}

} // namespace vel
