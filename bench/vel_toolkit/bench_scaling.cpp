#include "bench_images.h"

#if BL_HAVE_OPENCV
#include <opencv2/imgproc.hpp>
#endif

namespace {

using bl::bench::image_size;

// Every call returns a new image, so OpenCV's side makes a new result per call as well.
template<class Image, class Scale>
void ours(benchmark::State& state, const Image& image, image_size to, std::int64_t pixels, int threads, Scale scale)
{
    bl::bench::use_threads(threads);
    for (auto _ : state)
        benchmark::DoNotOptimize(scale(image, to.w, to.h));
    bl::bench::report_megapixels(state, pixels);
}

#if BL_HAVE_OPENCV
void opencv(benchmark::State& state, image_size from, image_size to, std::int64_t pixels, int threads, int interpolation)
{
    bl::bench::use_opencv_threads(threads);
    auto image = bl::bench::crossbreed(from.w, from.h);
    const cv::Mat source = bl::bench::as_mat(image);
    for (auto _ : state) {
        cv::Mat result;
        cv::resize(source, result, cv::Size(to.w, to.h), 0, 0, interpolation);
        benchmark::DoNotOptimize(result.data);
    }
    bl::bench::report_megapixels(state, pixels);
}
#endif

const auto bilinear = [](const auto& image, int w, int h) { return image.scaled_bilinear(w, h); };
const auto fast = [](const auto& image, int w, int h) { return image.scaled_fast(w, h); };

// Registers one case at every thread count; pixels counts the source for a
// shrink and the result otherwise. The images are made once per case.
void add_case(const std::string& what, image_size from, image_size to, std::int64_t pixels, [[maybe_unused]] int interpolation,
              bool with_freeimage)
{
    for (int threads : bl::bench::thread_counts) {
        const auto name = [&](const char* variant) {
            return bl::bench::case_name(what, from.w, from.h, threads, variant);
        };
#if BL_HAVE_OPENCV
        bl::bench::add(name("opencv"), [=](benchmark::State& s) { opencv(s, from, to, pixels, threads, interpolation); });
#endif
        if (with_freeimage) {
            bl::bench::add(name("ours_freeimage"), [=](benchmark::State& s) {
                ours(s, bl::bench::freeimage(from.w, from.h), to, pixels, threads, fast);
            });
            bl::bench::add(name("ours_crossbreed"), [=](benchmark::State& s) {
                ours(s, bl::bench::crossbreed(from.w, from.h), to, pixels, threads, fast);
            });
        } else {
            bl::bench::add(name("ours"), [=](benchmark::State& s) {
                ours(s, bl::bench::crossbreed(from.w, from.h), to, pixels, threads, bilinear);
            });
        }
    }
}

void register_cases()
{
    int interpolation_area = 0, interpolation_linear = 0, interpolation_nearest = 0;
#if BL_HAVE_OPENCV
    interpolation_area = cv::INTER_AREA;
    interpolation_linear = cv::INTER_LINEAR;
    interpolation_nearest = cv::INTER_NEAREST;
#endif
    add_case("area_shrink_to_1024x683", {6000, 4000}, {1024, 683}, 6000LL * 4000, interpolation_area, false);
    for (image_size size : bl::bench::sizes) {
        const image_size half{size.w / 2, size.h / 2};
        add_case("bilinear_enlarge_x2", half, size, std::int64_t(size.w) * size.h, interpolation_linear, false);
    }
    for (image_size size : bl::bench::sizes) {
        const image_size quarter{size.w / 4, size.h / 4};
        add_case("nearest_to_quarter", size, quarter, std::int64_t(quarter.w) * quarter.h, interpolation_nearest, true);
    }
}

} // namespace

int main(int argc, char** argv)
{
    register_cases();
    return bl::bench::run_all(argc, argv);
}
