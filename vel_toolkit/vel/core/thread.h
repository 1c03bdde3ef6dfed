#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace vel {

// One worker thread running a work function that receives the thread itself.
class thread
{
public:
    using work_function = std::function<void(thread&)>;

    explicit thread(work_function work);
    thread(const thread&) = delete;
    thread& operator=(const thread&) = delete;
    virtual ~thread();

    // Body of the system thread.
    void do_work();

    int id() const { return id_; }
    bool finished() const { return finished_; }
    bool stop_requested() const { return stop_; }

protected:
    void join();

    std::shared_ptr<std::thread> system_thread;

private:
    int id_ = 0;
    std::atomic<bool> finished_{true};
    std::atomic<bool> stop_{false};
    work_function work;
};

} // namespace vel
