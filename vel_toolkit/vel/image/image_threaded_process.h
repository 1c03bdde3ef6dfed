#pragma once

#include "image_unified.h"
#include "vel/core/thread_pool.h"
#include "unified_pixel_iterator.h"

#include <QRect>

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace vel {

// The one pool of all band-parallel calls. Its mutex is held only while a
// call grows the pool and queues its bands, so calls of different threads
// run side by side. The calling thread runs bands of its own call too: a
// band may itself start a band-parallel call.
extern thread_pool<void> image_threaded_process_threads;
extern std::mutex image_threaded_process_threads_mutex;

// The band function is shared by the bands of a call; it keeps no state of
// its own that a band changes.
using band_function = std::function<void(const QRect&)>;

// What one pixel of a call's rectangle costs its band, in bytes read and
// written (heavier arithmetic counts more). A call that takes its count from
// the setting cuts its work into bands of at least min_band_bytes each, and
// into a few bands per thread, so that a thread the machine holds up keeps
// only a small part of the work from the others; a small job runs whole on
// the calling thread.
inline constexpr int default_bytes_per_pixel = 8;
inline constexpr std::int64_t min_band_bytes = std::int64_t(256) << 10;
inline constexpr int bands_per_thread = 4;
// The int key of the global store that replaces min_band_bytes (0: one band
// per thread the setting asks for, however small, as tests of band edges on
// small images need).
inline constexpr const char* band_floor_setting = "band_min_bytes";

namespace detail {

// How a call is cut: into `bands`, run by up to `threads` at once (the
// calling thread one of them).
struct band_plan
{
    int bands = 1;
    int threads = 1;
};

// n when it is 1 or more, else "custom_core_count", else the hardware's count.
int band_count(int requested);

// An explicit count (requested 1 or more) gives that many bands and threads.
// Otherwise the setting's count of threads, and bands of `units` rows (or
// columns) of `unit_bytes` each: bands_per_thread per thread, fewer when the
// work gives them less than min_band_bytes, never more than `units`.
band_plan plan_for_work(int requested, std::int64_t units, std::int64_t unit_bytes);

// The plan for a rectangle cut into rows (or columns).
band_plan plan_for_rect(int requested, const QRect& rect, bool columns, int bytes_per_pixel);

// The threads of plan_for_work.
int band_count_for_work(int requested, std::int64_t units, std::int64_t unit_bytes);

// Cuts rect into the plan's bands of rows (or columns), runs them on the
// pool and the calling thread and waits. Rethrows the first exception of a
// band after every band ended. An int is a plan of that many bands and threads.
void run_rect_bands(const QRect& rect, bool columns, band_plan plan, const band_function& fn);
void run_rect_bands(const QRect& rect, bool columns, int n, const band_function& fn);

// Cuts rows 0 .. height into ranges of whole rows; fn gets [first, end).
void run_row_ranges(int height, band_plan plan, const std::function<void(int first_row, int end_row)>& fn);
void run_row_ranges(int height, int n, const std::function<void(int first_row, int end_row)>& fn);

} // namespace detail

// Rectangle form with an explicit thread count (n below 1: the setting, sized by the work).
void threaded_process(const QRect& rect, const band_function& fn, bool columns, int n,
                      int bytes_per_pixel = default_bytes_per_pixel);

// Rectangle form; N below 1 takes the count from the setting, sized by the work.
template<int N, class F>
void image_threaded_process(const QRect& rect, F fn, bool columns, int bytes_per_pixel = default_bytes_per_pixel)
{
    detail::run_rect_bands(rect, columns, detail::plan_for_rect(N, rect, columns, bytes_per_pixel),
                           band_function(std::move(fn)));
}

// Rectangle form over a storage: the band function gets only the band.
template<class Impl, int N, class F>
void image_threaded_process(const QRect& rect, F fn, bool columns, int bytes_per_pixel = default_bytes_per_pixel)
{
    image_threaded_process<N>(rect, std::move(fn), columns, bytes_per_pixel);
}

// Image rectangle form: the band function gets the image and the band.
template<class Impl, int N = 0, class F>
void image_threaded_process(image_unified<Impl>& image, const QRect& rect, F fn, bool columns,
                            int bytes_per_pixel = default_bytes_per_pixel)
{
    image_unified<Impl>* target = &image;
    detail::run_rect_bands(rect, columns, detail::plan_for_rect(N, rect, columns, bytes_per_pixel),
                           [target, &fn](const QRect& band) { fn(*target, band); });
}

// Pixel-range form: whole rows cut into ranges; the band function gets the
// image, the first and the one-past-last pixel, and the range's byte offset.
// Only for storages whose rows have no gaps (4 bytes per pixel).
template<class Impl, int N = 0, class F>
void image_threaded_process(image_unified<Impl>& image, F fn, int bytes_per_pixel = default_bytes_per_pixel)
{
    const int width = image.width();
    const int pitch = image.bytes_per_line();
    unsigned char* first = image.data_ptr(); // detaches a shared QImage here, not in a band
    image_unified<Impl>* target = &image;
    const detail::band_plan plan = detail::plan_for_work(N, image.height(), std::int64_t(width) * bytes_per_pixel);
    detail::run_row_ranges(image.height(), plan, [=, &fn](int first_row, int end_row) {
        const unified_pixel_iterator begin{first + std::ptrdiff_t(first_row) * pitch, first, width};
        const unified_pixel_iterator end{first + std::ptrdiff_t(end_row) * pitch, first, width};
        fn(*target, begin, end, unsigned(first_row) * unsigned(pitch));
    });
}

} // namespace vel
