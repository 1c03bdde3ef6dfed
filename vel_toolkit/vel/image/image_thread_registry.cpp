#include "image_thread_registry.h"

#include "background_image_loader.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

namespace vel {

namespace {

struct registry
{
    std::mutex mutex;
    std::condition_variable work_done;
    std::unordered_set<background_image_loader*> loaders;
    int detached = 0;
    bool post_routine_added = false;
};

registry& threads()
{
    static registry* r = new registry; // used until the end of static destruction
    return *r;
}

void stop_at_application_end()
{
    image_thread_registry::stop_all();
}

} // namespace

void image_thread_registry::add_loader(background_image_loader* loader)
{
    registry& r = threads();
    std::lock_guard lock(r.mutex);
    r.loaders.insert(loader);
    // A window still alive when the application object goes leaves its loaders running.
    if (!r.post_routine_added && QCoreApplication::instance()) {
        r.post_routine_added = true;
        qAddPostRoutine(stop_at_application_end);
    }
}

void image_thread_registry::remove_loader(background_image_loader* loader)
{
    registry& r = threads();
    std::lock_guard lock(r.mutex);
    r.loaders.erase(loader);
}

bool image_thread_registry::run_detached(std::function<void()> work)
{
    registry& r = threads();
    {
        std::lock_guard lock(r.mutex);
        ++r.detached;
    }
    const auto done = [&r] {
        std::lock_guard lock(r.mutex);
        --r.detached;
        r.work_done.notify_all();
    };
    try {
        std::thread([work = std::move(work), done]() mutable {
            work();
            // What the work holds goes before it counts as done: stop_all() is
            // followed by the image libraries' shutdown.
            work = nullptr;
            done();
        }).detach();
        return true;
    } catch (const std::system_error&) {
        done();
        return false;
    }
}

void image_thread_registry::stop_all()
{
    registry& r = threads();
    std::vector<background_image_loader*> loaders;
    {
        std::lock_guard lock(r.mutex);
        loaders.assign(r.loaders.begin(), r.loaders.end());
    }
    // Outside the lock: a load being finished may start detached work.
    for (background_image_loader* loader : loaders)
        loader->shutdown(-1);
    std::unique_lock lock(r.mutex);
    r.work_done.wait(lock, [&r] { return r.detached == 0; });
}

} // namespace vel
