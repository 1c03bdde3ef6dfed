/*
 * Gives the image benchmarks repeatable 32-bit pictures, a grid of runs and a throughput figure.
 * The grid passes a size index and a thread count as arguments 0 and 1; a benchmark turns the
 * index into width and height, and sets the thread count before its timed loop.
 */
#pragma once

// Generated inputs and thread-count control shared by the image benchmarks.

#include "vel/global_storage.h"
#include "vel/image_unified_crossbreed.h"
#include "vel/image_unified_freeimage.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>

#include <cstdint>
#include <cstring>
#include <string>

namespace bl::bench {

// Noise in the top half, a gradient in the bottom half: both kinds of content in one image.
inline void paint(unsigned char* first, std::ptrdiff_t pitch, int w, int h)
{
    // The fixed seed makes two images of equal size identical.
    QRandomGenerator random(1234);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(first + y * pitch);
        // Integer division keeps each channel below 256: at w = 3840 the last column gives 3839 *
        // 255 / 3840 = 254.
        for (int x = 0; x < w; ++x)
            row[x] = y < h / 2 ? random.generate()
                               : 0xFF000000u | std::uint32_t(x * 255 / w) << 16 | std::uint32_t(y * 255 / h) << 8 | 0x80u;
    }
}

inline vel::image_unified<vel::image_crossbreed> crossbreed(int w, int h)
{
    vel::image_unified<vel::image_crossbreed> image(w, h, false);
    paint(image.data_ptr(), image.bytesPerLine(), w, h);
    return image;
}

inline vel::image_unified<vel::image_freeimage> freeimage(int w, int h)
{
    vel::image_unified<vel::image_freeimage> image(w, h, false);
    paint(image.data_ptr(), image.bytes_per_line(), w, h);
    return image;
}

inline void use_threads(int n)
{
    vel::global_storage<std::string, int>::erase("custom_core_count");
    vel::global_storage<std::string, int>::insert("custom_core_count", n);
}

inline void report_megapixels(benchmark::State& state, std::int64_t pixels_per_iteration)
{
    // kIsRate divides by elapsed time: 10 iterations of 8294400 pixels in 0.5 s give about 165.9.
    state.counters["MP/s"] = benchmark::Counter(double(pixels_per_iteration) * double(state.iterations()) / 1e6,
                                                benchmark::Counter::kIsRate);
    // Needs a benchmark registered with at least two arguments.
    state.counters["threads"] = double(state.range(1));
}

// Image sizes by index: 0 = 3840 x 2160, 1 = 6000 x 4000.
inline int size_w(std::int64_t i) { return i == 0 ? 3840 : 6000; }
inline int size_h(std::int64_t i) { return i == 0 ? 2160 : 4000; }

inline void sizes_and_threads(benchmark::internal::Benchmark* b)
{
    for (int size : {0, 1})
        for (int threads : {1, 4, 8})
            b->Args({size, threads});
    // Wall time, because the main thread's CPU time would miss work done in other threads.
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace bl::bench
