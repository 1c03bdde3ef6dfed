#include "bench_images.h"
#include "bench_paired.h"

#if BL_HAVE_OPENCV
#include <opencv2/imgproc.hpp>

namespace {

using bl::bench::image_size;

// Every call of ours returns a new image, so OpenCV's side makes a new result
// per call as well; cv::resize runs on OpenCV's own pool at our thread count.
template<class Image>
void add_case(const std::string& what, const std::string& storage, image_size from, image_size to, int interpolation,
              bool bilinear)
{
    for (const int threads : bl::bench::thread_counts) {
        const std::string label = what + "/" + bl::bench::size_name(from.w, from.h) + (storage.empty() ? "" : "/" + storage);
        const std::size_t bytes = (std::size_t(from.w) * from.h + std::size_t(to.w) * to.h) * 4;
        bl::bench::add_paired(label, threads, bytes, 9, [=] {
            std::shared_ptr<Image> image;
            if constexpr (std::is_same_v<Image, vel::image_unified<vel::image_freeimage>>)
                image = std::make_shared<Image>(bl::bench::freeimage(from.w, from.h));
            else
                image = std::make_shared<Image>(bl::bench::crossbreed(from.w, from.h));
            auto source = std::make_shared<vel::image_unified<vel::image_crossbreed>>(bl::bench::crossbreed(from.w, from.h));
            auto source_mat = std::make_shared<cv::Mat>(bl::bench::as_mat(*source));
            std::function<void()> ours = [=] {
                bl::bench::use_threads(threads);
                if (bilinear)
                    benchmark::DoNotOptimize(image->scaled_bilinear(to.w, to.h));
                else
                    benchmark::DoNotOptimize(image->scaled_fast(to.w, to.h));
            };
            std::function<void()> reference = [=] { // source owns the pixels source_mat points at
                benchmark::DoNotOptimize(source.get());
                cv::setNumThreads(threads);
                cv::Mat result;
                cv::resize(*source_mat, result, cv::Size(to.w, to.h), 0, 0, interpolation);
                benchmark::DoNotOptimize(result.data);
            };
            return std::make_pair(ours, reference);
        });
    }
}

void register_cases()
{
    using crossbreed = vel::image_unified<vel::image_crossbreed>;
    using freeimage = vel::image_unified<vel::image_freeimage>;
    add_case<crossbreed>("area_shrink_to_1024x683", "", {6000, 4000}, {1024, 683}, cv::INTER_AREA, false);
    for (const image_size size : bl::bench::sizes) {
        add_case<crossbreed>("bilinear_enlarge_x2", "", {size.w / 2, size.h / 2}, size, cv::INTER_LINEAR, true);
        add_case<freeimage>("nearest_to_quarter", "freeimage", size, {size.w / 4, size.h / 4}, cv::INTER_NEAREST, false);
        add_case<crossbreed>("nearest_to_quarter", "crossbreed", size, {size.w / 4, size.h / 4}, cv::INTER_NEAREST, false);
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
    std::puts("OpenCV not found: no reference to compare the scaling with");
    return 0;
}

#endif
