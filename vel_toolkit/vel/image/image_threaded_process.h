#pragma once

#include "image_unified.h"
#include "vel/core/thread_pool.h"
#include "unified_pixel_iterator.h"

#include <QRect>

#include <functional>
#include <mutex>
#include <vector>

namespace vel {

// The one pool and the one mutex of all band-parallel calls: one call runs at
// a time in the whole program, and a band function must never start another.
extern thread_pool<void> image_threaded_process_threads;
extern std::mutex image_threaded_process_threads_mutex;

using band_function = std::function<void(const QRect&)>;

namespace detail {

// n when it is 1 or more, else "custom_core_count", else the hardware's count.
int band_count(int requested);

// Cuts rect into n bands of rows (or columns), runs them on the pool and
// waits. Rethrows the first exception of a band after every band ended.
void run_rect_bands(const QRect& rect, bool columns, int n, const band_function& fn);

// Cuts rows 0 .. height into n ranges of whole rows; fn gets [first, end).
void run_row_ranges(int height, int n, const std::function<void(int first_row, int end_row)>& fn);

} // namespace detail

// Rectangle form with an explicit thread count (n below 1: the setting).
void threaded_process(const QRect& rect, const band_function& fn, bool columns, int n);

// Rectangle form; N below 1 takes the count from the setting.
template<int N, class F>
void image_threaded_process(const QRect& rect, F fn, bool columns)
{
    detail::run_rect_bands(rect, columns, detail::band_count(N), band_function(std::move(fn)));
}

// Rectangle form over a storage: the band function gets only the band.
template<class Impl, int N, class F>
void image_threaded_process(const QRect& rect, F fn, bool columns)
{
    image_threaded_process<N>(rect, std::move(fn), columns);
}

// Image rectangle form: the band function gets the image and the band.
template<class Impl, int N = 0, class F>
void image_threaded_process(image_unified<Impl>& image, const QRect& rect, F fn, bool columns)
{
    image_unified<Impl>* target = &image;
    detail::run_rect_bands(rect, columns, detail::band_count(N),
                           [target, fn](const QRect& band) { fn(*target, band); });
}

// Pixel-range form: whole rows cut into ranges; the band function gets the
// image, the first and the one-past-last pixel, and the range's byte offset.
// Only for storages whose rows have no gaps (4 bytes per pixel).
template<class Impl, int N = 0, class F>
void image_threaded_process(image_unified<Impl>& image, F fn)
{
    const int width = image.width();
    const int pitch = image.bytes_per_line();
    unsigned char* first = image.data_ptr(); // detaches a shared QImage here, not in a band
    image_unified<Impl>* target = &image;
    detail::run_row_ranges(image.height(), detail::band_count(N), [=](int first_row, int end_row) {
        const unified_pixel_iterator begin{first + std::ptrdiff_t(first_row) * pitch, first, width};
        const unified_pixel_iterator end{first + std::ptrdiff_t(end_row) * pitch, first, width};
        fn(*target, begin, end, unsigned(first_row) * unsigned(pitch));
    });
}

} // namespace vel
