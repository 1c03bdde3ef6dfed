#pragma once

// Generated inputs and thread-count control shared by the image benchmarks.

#include <benchmark/benchmark.h>

#include "vel/core/global_storage.h"
#include "vel/image/image_unified_crossbreed.h"
#include "vel/image/image_unified_freeimage.h"
#include "vel/core/timer.h"

#include <QRandomGenerator>

#include <lcms2.h>

#include <cstdint>
#include <string>

#if BL_HAVE_OPENCV
#include <opencv2/core.hpp>
#endif

namespace bl::bench {

// Noise in the top half, a gradient in the bottom half: both kinds of content in one image.
inline void paint(unsigned char* first, std::ptrdiff_t pitch, int w, int h)
{
    QRandomGenerator random(1234);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(first + y * pitch);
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

// With the sRGB profile and transforms that every loaded picture carries at least.
inline vel::image_unified<vel::image_freeimage> freeimage(int w, int h)
{
    vel::image_unified<vel::image_freeimage> image(w, h, false);
    paint(image.data_ptr(), image.bytes_per_line(), w, h);
    void* srgb = cmsCreate_sRGBProfile();
    image.set_icc_profile(srgb);
    cmsCloseProfile(srgb);
    return image;
}

// The thread count of our pool; the program's step timers stay silent
// unless BL_BENCH_STEPS is set, which shows where a case spends its time.
inline void use_threads(int n)
{
    vel::timer::minimum_time() = qEnvironmentVariableIsSet("BL_BENCH_STEPS") ? 0.0 : 1e9;
    vel::global_storage<std::string, int>::erase("custom_core_count");
    vel::global_storage<std::string, int>::insert("custom_core_count", n);
}

inline std::string size_name(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

struct image_size
{
    int w;
    int h;
};

inline const image_size sizes[] = {{3840, 2160}, {6000, 4000}};
inline const int thread_counts[] = {1, 4, 8};

#if BL_HAVE_OPENCV
// Our pixels as an OpenCV matrix of four 8-bit channels, shared, not copied.
inline cv::Mat as_mat(vel::image_unified<vel::image_crossbreed>& image)
{
    return cv::Mat(image.height(), image.width(), CV_8UC4, image.data_ptr(), std::size_t(image.bytesPerLine()));
}

inline void use_opencv_threads(int n)
{
    cv::setNumThreads(n);
}
#endif

} // namespace bl::bench
