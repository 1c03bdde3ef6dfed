#include "bench_images.h"
#include "bench_paired.h"

#include "vel/image/blur_box.h"

#if BL_HAVE_OPENCV
#include <opencv2/imgproc.hpp>

#include <thread>
#include <vector>

namespace {

using bl::bench::image_size;

// OpenCV's 2-D box blur at our thread count: one call per row band of a
// region of interest, which reads its border rows from the whole image, so
// the result is the whole-image call's. The result matrix is made once and
// reused, as ours blurs in place.
void opencv_blur_in_bands(const cv::Mat& source, cv::Mat& result, int radius, int threads)
{
    std::vector<std::thread> workers;
    const int band = source.rows / threads;
    for (int t = 0; t < threads; ++t) {
        const int first = t * band;
        const int end = t == threads - 1 ? source.rows : first + band;
        workers.emplace_back([&, first, end] {
            const cv::Rect rows(0, first, source.cols, end - first);
            cv::Mat out = result(rows);
            cv::blur(source(rows), out, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1),
                     cv::BORDER_REPLICATE);
        });
    }
    for (std::thread& w : workers)
        w.join();
}

void register_cases()
{
    cv::setNumThreads(1); // the bands are OpenCV's threads
    for (const int radius : {3, 15}) {
        for (const image_size size : bl::bench::sizes) {
            for (const int threads : bl::bench::thread_counts) {
                const std::string label = "blur_box_r" + std::to_string(radius) + "/" + bl::bench::size_name(size.w, size.h);
                const std::size_t bytes = std::size_t(size.w) * size.h * 4 * 2;
                bl::bench::add_paired(label, threads, bytes, 9, [=] {
                    auto image = std::make_shared<vel::image_unified<vel::image_crossbreed>>(bl::bench::crossbreed(size.w, size.h));
                    auto source = std::make_shared<vel::image_unified<vel::image_crossbreed>>(bl::bench::crossbreed(size.w, size.h));
                    auto result = std::make_shared<cv::Mat>(size.h, size.w, CV_8UC4);
                    auto source_mat = std::make_shared<cv::Mat>(bl::bench::as_mat(*source));
                    std::function<void()> ours = [=] {
                        bl::bench::use_threads(threads);
                        vel::blur_box_bpp4(*image, radius, true, true, 1);
                    };
                    // source owns the pixels source_mat points at.
                    std::function<void()> reference = [=] {
                        benchmark::DoNotOptimize(source.get());
                        opencv_blur_in_bands(*source_mat, *result, radius, threads);
                    };
                    return std::make_pair(ours, reference);
                });
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    register_cases();
    return bl::bench::run_paired_all(argc, argv);
}

#else

int main()
{
    std::puts("OpenCV not found: no reference to compare the blur with");
    return 0;
}

#endif
