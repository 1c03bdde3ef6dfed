#include "image_threaded_process.h"

#include "vel/core/global_storage.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace vel {

thread_pool<void> image_threaded_process_threads(4);
std::mutex image_threaded_process_threads_mutex;

namespace detail {

namespace {

// The bands of one call still running, and the first exception of any.
class band_latch
{
public:
    explicit band_latch(int bands) : remaining(bands) {}

    void band_ended(std::exception_ptr e)
    {
        std::lock_guard lock(mutex);
        if (e && !first)
            first = std::move(e);
        if (--remaining == 0)
            all_ended.notify_all();
    }

    void wait_and_rethrow()
    {
        std::unique_lock lock(mutex);
        all_ended.wait(lock, [this] { return remaining == 0; });
        if (first)
            std::rethrow_exception(first);
    }

private:
    std::mutex mutex;
    std::condition_variable all_ended;
    int remaining;
    std::exception_ptr first;
};

void grow_pool(int n)
{
    while (image_threaded_process_threads.size() < n)
        image_threaded_process_threads.add_thread();
}

void queue(const std::shared_ptr<band_latch>& latch, std::function<void()> work)
{
    image_threaded_process_threads.enqueue([latch, work = std::move(work)](thread&) {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        latch->band_ended(std::move(failure));
    });
}

void queue_rect_band(const std::shared_ptr<band_latch>& latch, const QRect& band, const band_function& fn)
{
    queue(latch, [band, fn] {
        if (band.right() < band.left() || band.bottom() < band.top())
            return;
        fn(band);
    });
}

} // namespace

int band_count(int requested)
{
    if (requested >= 1)
        return requested;
    const int hardware = int(std::thread::hardware_concurrency());
    const int n = global_storage<std::string, int>::get("custom_core_count", hardware);
    return n >= 1 ? n : 1;
}

void run_rect_bands(const QRect& rect, bool columns, int n, const band_function& fn)
{
    if (n < 1)
        n = 1;
    std::unique_lock lock(image_threaded_process_threads_mutex);
    grow_pool(n);
    auto latch = std::make_shared<band_latch>(n);
    const int w = rect.right() - rect.left() + 1;
    const int h = rect.bottom() - rect.top() + 1;
    int start = columns ? rect.left() : rect.top();
    if (n > 1) {
        const int b = (columns ? w : h) / n;
        for (int i = 0; i < n - 1; ++i, start += b) {
            const QRect band = columns ? QRect(QPoint(start, rect.top()), QPoint(start + b - 1, rect.bottom()))
                                       : QRect(QPoint(rect.left(), start), QPoint(rect.right(), start + b - 1));
            queue_rect_band(latch, band, fn);
        }
    }
    const QRect last = columns ? QRect(QPoint(start, rect.top()), QPoint(rect.left() + w - 1, rect.bottom()))
                               : QRect(QPoint(rect.left(), start), QPoint(rect.right(), rect.top() + h - 1));
    queue_rect_band(latch, last, fn);
    latch->wait_and_rethrow();
}

void run_row_ranges(int height, int n, const std::function<void(int, int)>& fn)
{
    if (n < 1)
        n = 1;
    if (height < 0)
        height = 0;
    std::unique_lock lock(image_threaded_process_threads_mutex);
    grow_pool(n);
    auto latch = std::make_shared<band_latch>(n);
    const int b = height / n;
    for (int i = 0; i < n - 1; ++i) {
        const int first = i * b;
        const int end = (i + 1) * b;
        queue(latch, [fn, first, end] { fn(first, end); });
    }
    const int first = (n - 1) * b;
    queue(latch, [fn, first, height] { fn(first, height); });
    latch->wait_and_rethrow();
}

} // namespace detail

void threaded_process(const QRect& rect, const band_function& fn, bool columns, int n)
{
    detail::run_rect_bands(rect, columns, detail::band_count(n), fn);
}

} // namespace vel
