#include "image_threaded_process.h"

#include "vel/core/global_storage.h"
#include "vel/core/spin_wait.h"

#include <algorithm>
#include <atomic>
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

// The bands of one call. Whoever comes first (the caller or a worker) takes
// the next band nobody has taken, so a call never waits for a worker that is
// busy elsewhere: with every worker occupied the caller runs all its bands.
class band_call
{
public:
    band_call(int bands, const std::function<void(int)>& run) : bands(bands), unfinished(bands), run(&run) {}

    void take_part()
    {
        for (int i = next.fetch_add(1, std::memory_order_relaxed); i < bands;
             i = next.fetch_add(1, std::memory_order_relaxed)) {
            // Only a band still to run reaches the caller's function, which
            // lives until the last band has ended.
            try {
                (*run)(i);
            } catch (...) {
                keep_first(std::current_exception());
            }
            if (unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1)
                unfinished.notify_all();
        }
    }

    void wait_and_rethrow()
    {
        // The other bands usually end soon after the caller's own.
        spin_until([this] { return unfinished.load(std::memory_order_acquire) == 0; }, std::chrono::microseconds(20));
        for (int left = unfinished.load(std::memory_order_acquire); left != 0;
             left = unfinished.load(std::memory_order_acquire))
            unfinished.wait(left, std::memory_order_acquire);
        if (first_failure)
            std::rethrow_exception(first_failure);
    }

private:
    void keep_first(std::exception_ptr e)
    {
        std::lock_guard lock(failure_mutex);
        if (!first_failure)
            first_failure = std::move(e);
    }

    const int bands;
    std::atomic<int> next{0};
    std::atomic<int> unfinished;
    const std::function<void(int)>* run;
    std::mutex failure_mutex;
    std::exception_ptr first_failure;
};

void run_bands(band_plan plan, const std::function<void(int)>& run)
{
    const int bands = std::max(plan.bands, 1);
    const int threads = std::clamp(plan.threads, 1, bands);
    if (threads == 1) {
        for (int i = 0; i < bands; ++i) // nothing to share: no worker to wake
            run(i);
        return;
    }
    auto call = std::make_shared<band_call>(bands, run);
    {
        std::lock_guard lock(image_threaded_process_threads_mutex);
        while (image_threaded_process_threads.size() < threads)
            image_threaded_process_threads.add_thread();
        // The caller is one of the threads.
        image_threaded_process_threads.enqueue_copies([call](thread&) { call->take_part(); }, threads - 1);
    }
    call->take_part();
    call->wait_and_rethrow();
}

} // namespace

int band_count(int requested)
{
    if (requested >= 1)
        return requested;
    static const std::string key("custom_core_count");
    // Asked once: the C library reads it from /sys on every call.
    static const int hardware = int(std::thread::hardware_concurrency());
    const int n = global_storage<std::string, int>::get(key, hardware);
    return n >= 1 ? n : 1;
}

band_plan plan_for_work(int requested, std::int64_t units, std::int64_t unit_bytes)
{
    const int n = band_count(requested);
    if (requested >= 1)
        return {n, n};
    static const std::string floor_key(band_floor_setting);
    const std::int64_t floor = global_storage<std::string, int>::get(floor_key, int(min_band_bytes));
    if (floor <= 0)
        return {n, n}; // one band per thread, however small
    const std::int64_t work = std::max<std::int64_t>(units, 0) * std::max<std::int64_t>(unit_bytes, 0);
    const std::int64_t by_work = std::max<std::int64_t>(work / floor, 1);
    const int bands = int(std::min({std::int64_t(n) * bands_per_thread, by_work, std::max<std::int64_t>(units, 1)}));
    return {bands, std::min(n, bands)};
}

band_plan plan_for_rect(int requested, const QRect& rect, bool columns, int bytes_per_pixel)
{
    const std::int64_t w = std::max(rect.right() - rect.left() + 1, 0);
    const std::int64_t h = std::max(rect.bottom() - rect.top() + 1, 0);
    return columns ? plan_for_work(requested, w, h * bytes_per_pixel) : plan_for_work(requested, h, w * bytes_per_pixel);
}

int band_count_for_work(int requested, std::int64_t units, std::int64_t unit_bytes)
{
    return plan_for_work(requested, units, unit_bytes).threads;
}

void run_rect_bands(const QRect& rect, bool columns, int n, const band_function& fn)
{
    run_rect_bands(rect, columns, band_plan{n, n}, fn);
}

void run_rect_bands(const QRect& rect, bool columns, band_plan plan, const band_function& fn)
{
    const int n = std::max(plan.bands, 1);
    const int w = rect.right() - rect.left() + 1;
    const int h = rect.bottom() - rect.top() + 1;
    const int origin = columns ? rect.left() : rect.top();
    const int b = n > 1 ? (columns ? w : h) / n : 0;
    // Band i < n - 1 spans b rows (columns); the last takes the remainder.
    const std::function<void(int)> run = [&](int i) {
        const int start = origin + i * b;
        QRect band;
        if (i < n - 1)
            band = columns ? QRect(QPoint(start, rect.top()), QPoint(start + b - 1, rect.bottom()))
                           : QRect(QPoint(rect.left(), start), QPoint(rect.right(), start + b - 1));
        else
            band = columns ? QRect(QPoint(start, rect.top()), QPoint(rect.left() + w - 1, rect.bottom()))
                           : QRect(QPoint(rect.left(), start), QPoint(rect.right(), rect.top() + h - 1));
        if (band.right() < band.left() || band.bottom() < band.top())
            return;
        fn(band);
    };
    run_bands(plan, run);
}

void run_row_ranges(int height, int n, const std::function<void(int, int)>& fn)
{
    run_row_ranges(height, band_plan{n, n}, fn);
}

void run_row_ranges(int height, band_plan plan, const std::function<void(int, int)>& fn)
{
    const int n = std::max(plan.bands, 1);
    if (height < 0)
        height = 0;
    const int b = height / n;
    const std::function<void(int)> run = [&](int i) { fn(i * b, i < n - 1 ? (i + 1) * b : height); };
    run_bands(plan, run);
}

} // namespace detail

void threaded_process(const QRect& rect, const band_function& fn, bool columns, int n, int bytes_per_pixel)
{
    detail::run_rect_bands(rect, columns, detail::plan_for_rect(n, rect, columns, bytes_per_pixel), fn);
}

} // namespace vel
