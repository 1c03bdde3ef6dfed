#include "bench_images.h"

#include "vel/image/blur_box.h"
#include "vel/image/simd_availability.h"

#if BL_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bl::bench::image_size;
using blur_variant = void (*)(vel::image_unified<vel::image_crossbreed>&, int, bool, bool, int);

// Rows then columns, in place, as the blur's callers use it.
void ours(benchmark::State& state, blur_variant variant, image_size size, int threads, int radius)
{
    bl::bench::use_threads(threads);
    auto image = bl::bench::crossbreed(size.w, size.h);
    for (auto _ : state) {
        variant(image, radius, true, true, 1);
        benchmark::DoNotOptimize(image.constBits());
    }
    bl::bench::report_megapixels(state, std::int64_t(size.w) * size.h);
}

#if BL_HAVE_OPENCV
// The same two 1-D passes with the edge repeated; the temporary is made per call, as ours is.
void opencv(benchmark::State& state, image_size size, int threads, int radius)
{
    bl::bench::use_opencv_threads(threads);
    auto image = bl::bench::crossbreed(size.w, size.h);
    cv::Mat pixels = bl::bench::as_mat(image);
    for (auto _ : state) {
        cv::Mat temp;
        cv::blur(pixels, temp, cv::Size(2 * radius + 1, 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        cv::blur(temp, pixels, cv::Size(1, 2 * radius + 1), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(pixels.data);
    }
    bl::bench::report_megapixels(state, std::int64_t(size.w) * size.h);
}
#endif

void register_cases()
{
    const bool avx2 = vel::simd_availability::instance().avx2;
    for (int radius : {3, 15}) {
        const std::string what = "blur_box_r" + std::to_string(radius);
        for (image_size size : bl::bench::sizes) {
            for (int threads : bl::bench::thread_counts) {
                const auto name = [&](const char* variant) {
                    return bl::bench::case_name(what, size.w, size.h, threads, variant);
                };
#if BL_HAVE_OPENCV
                bl::bench::add(name("opencv"), [=](benchmark::State& s) { opencv(s, size, threads, radius); });
#endif
                bl::bench::add(name("ours_sse2"), [=](benchmark::State& s) {
                    ours(s, vel::blur_box_bpp4_sse2_crossbreed, size, threads, radius);
                });
                if (avx2)
                    bl::bench::add(name("ours_avx2"), [=](benchmark::State& s) {
                        ours(s, vel::blur_box_bpp4_avx2_crossbreed, size, threads, radius);
                    });
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    register_cases();
    return bl::bench::run_all(argc, argv);
}
