#include "image_threaded_process.h"

#include "vel/core/global_storage.h"

#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <thread>

namespace vel {

thread_pool<void> image_threaded_process_threads(4);
std::mutex image_threaded_process_threads_mutex;

namespace detail {

namespace {

// The first exception thrown by any band of one call.
struct band_failures
{
    std::mutex mutex;
    std::exception_ptr first;

    void record(std::exception_ptr e)
    {
        std::lock_guard lock(mutex);
        if (!first)
            first = std::move(e);
    }
};

void grow_pool(int n)
{
    while (image_threaded_process_threads.size() < n)
        image_threaded_process_threads.add_thread();
}

void queue(const std::shared_ptr<band_failures>& failures, std::function<void()> work)
{
    image_threaded_process_threads.enqueue([failures, work = std::move(work)](thread&) {
        try {
            work();
        } catch (...) {
            failures->record(std::current_exception());
        }
    });
}

void wait_and_rethrow(const band_failures& failures)
{
    while (!image_threaded_process_threads.idle())
        std::this_thread::sleep_for(std::chrono::nanoseconds(100000));
    if (failures.first)
        std::rethrow_exception(failures.first);
}

void queue_rect_band(const std::shared_ptr<band_failures>& failures, const QRect& band, const band_function& fn)
{
    queue(failures, [band, fn] {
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
    auto failures = std::make_shared<band_failures>();
    const int w = rect.right() - rect.left() + 1;
    const int h = rect.bottom() - rect.top() + 1;
    int start = columns ? rect.left() : rect.top();
    if (n > 1) {
        const int b = (columns ? w : h) / n;
        for (int i = 0; i < n - 1; ++i, start += b) {
            const QRect band = columns ? QRect(QPoint(start, rect.top()), QPoint(start + b - 1, rect.bottom()))
                                       : QRect(QPoint(rect.left(), start), QPoint(rect.right(), start + b - 1));
            queue_rect_band(failures, band, fn);
        }
    }
    const QRect last = columns ? QRect(QPoint(start, rect.top()), QPoint(rect.left() + w - 1, rect.bottom()))
                               : QRect(QPoint(rect.left(), start), QPoint(rect.right(), rect.top() + h - 1));
    queue_rect_band(failures, last, fn);
    wait_and_rethrow(*failures);
}

void run_row_ranges(int height, int n, const std::function<void(int, int)>& fn)
{
    if (n < 1)
        n = 1;
    if (height < 0)
        height = 0;
    std::unique_lock lock(image_threaded_process_threads_mutex);
    grow_pool(n);
    auto failures = std::make_shared<band_failures>();
    const int b = height / n;
    for (int i = 0; i < n - 1; ++i) {
        const int first = i * b;
        const int end = (i + 1) * b;
        queue(failures, [fn, first, end] { fn(first, end); });
    }
    const int first = (n - 1) * b;
    queue(failures, [fn, first, height] { fn(first, height); });
    wait_and_rethrow(*failures);
}

} // namespace detail

void threaded_process(const QRect& rect, const band_function& fn, bool columns, int n)
{
    detail::run_rect_bands(rect, columns, detail::band_count(n), fn);
}

} // namespace vel
