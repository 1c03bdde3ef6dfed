// Our scaling kernels against OpenCV's resize with the interpolation that
// computes the same, at equal threads: the nearest shrink (scaled_fast)
// against INTER_NEAREST, the area average (scaled_bilinear shrinking) against
// INTER_AREA, the bilinear enlargement against INTER_LINEAR. "fresh" cases
// make a new result per call on both sides; "kept" cases write into a result
// kept from the call before, on both sides.

#include "bench_images.h"
#include "bench_paired.h"

#if BL_HAVE_OPENCV
#include <opencv2/imgproc.hpp>

namespace {

using bl::bench::image_size;

enum class kernel { nearest, bilinear };
enum class result_memory { fresh, kept };

template<class Image>
Image make_source(image_size size)
{
    // The branch is chosen at compile time and the other is dropped, so each instantiation returns
    // its own image type without a conversion between the two.
    if constexpr (std::is_same_v<Image, vel::image_unified<vel::image_freeimage>>)
        return bl::bench::freeimage(size.w, size.h);
    else
        return bl::bench::crossbreed(size.w, size.h);
}

template<class Image>
void add_case(const std::string& what, const std::string& storage, image_size from, image_size to, int interpolation,
              kernel k, result_memory memory)
{
    for (const int threads : bl::bench::thread_counts) {
        const std::string label = what + "/" + bl::bench::size_name(from.w, from.h) + "/" + storage
            + (memory == result_memory::kept ? "/kept" : "/fresh");
        // Source and result pixels together at 4 bytes each: 6000x4000 to 1024x683 gives
        // (24,000,000 + 699,392) * 4 = 98,797,568. The casts make the products std::size_t before
        // they can overflow an int.
        const std::size_t bytes = (std::size_t(from.w) * from.h + std::size_t(to.w) * to.h) * 4;
        // The images are made in this setup call, outside the two timed closures. Both closures
        // hold copies of the shared pointers, so the images live as long as the closures do.
        bl::bench::add_paired(label, threads, bytes, 15, [=] {
            auto image = std::make_shared<Image>(make_source<Image>(from));
            auto result = std::make_shared<Image>();
            // OpenCV reads a crossbreed image in every case, also where our side reads a freeimage
            // one.
            auto source = std::make_shared<vel::image_unified<vel::image_crossbreed>>(bl::bench::crossbreed(from.w, from.h));
            auto source_mat = std::make_shared<cv::Mat>(bl::bench::as_mat(*source));
            auto result_mat = std::make_shared<cv::Mat>();
            std::function<void()> ours = [=] {
                bl::bench::use_threads(threads);
                // Dropping the old result here makes the call below start from an empty image;
                // releasing the old pixels is part of the timed work. A kept result is empty only
                // on its first call.
                if (memory == result_memory::fresh)
                    *result = Image();
                if (k == kernel::bilinear)
                    image->scaled_bilinear_into(*result, to.w, to.h);
                else
                    image->scaled_fast_into(*result, to.w, to.h);
                benchmark::DoNotOptimize(result->data_ptr());
            };
            std::function<void()> reference = [=] { // source owns the pixels source_mat points at
                // [=] captures only what the body names. Without this mention source would be
                // freed when the setup returns, and source_mat would point at released pixels.
                benchmark::DoNotOptimize(source.get());
                cv::setNumThreads(threads);
                if (memory == result_memory::fresh)
                    *result_mat = cv::Mat();
                // The scale factors are 0, so OpenCV derives them from the two sizes. It reuses
                // result_mat's memory when size and type already match, which is what the kept
                // cases rely on.
                cv::resize(*source_mat, *result_mat, cv::Size(to.w, to.h), 0, 0, interpolation);
                benchmark::DoNotOptimize(result_mat->data);
            };
            return std::make_pair(ours, reference);
        });
    }
}

void register_cases()
{
    using crossbreed = vel::image_unified<vel::image_crossbreed>;
    using freeimage = vel::image_unified<vel::image_freeimage>;
    const image_size photo{6000, 4000};
    // Keeps the 3:2 shape: 1024 * 4000 / 6000 = 682.67, rounded to 683.
    const image_size shrunk{1024, 683};
    add_case<freeimage>("nearest_shrink_to_1024x683", "freeimage", photo, shrunk, cv::INTER_NEAREST, kernel::nearest,
                        result_memory::fresh);
    add_case<crossbreed>("area_shrink_to_1024x683", "crossbreed", photo, shrunk, cv::INTER_AREA, kernel::bilinear,
                         result_memory::fresh);
    for (const image_size size : bl::bench::sizes) {
        // Integer division rounds an odd side down: 683 / 2 gives 341, so the enlargement back to
        // 683 is then slightly more than x2.
        const image_size half{size.w / 2, size.h / 2};
        const image_size quarter{size.w / 4, size.h / 4};
        for (const result_memory memory : {result_memory::kept, result_memory::fresh})
            add_case<crossbreed>("bilinear_enlarge_x2", "crossbreed", half, size, cv::INTER_LINEAR, kernel::bilinear,
                                 memory);
        add_case<freeimage>("nearest_to_quarter", "freeimage", size, quarter, cv::INTER_NEAREST, kernel::nearest,
                            result_memory::fresh);
        add_case<crossbreed>("nearest_to_quarter", "crossbreed", size, quarter, cv::INTER_NEAREST, kernel::nearest,
                             result_memory::fresh);
    }
}

} // namespace

int main(int argc, char** argv)
{
    register_cases();
    return bl::bench::run_paired_all(argc, argv);
}

#else

// Without OpenCV the program still builds and exits with 0, so a script that runs it sees no
// failure.
int main()
{
    std::puts("OpenCV not found: no reference to compare the scaling with");
    return 0;
}

#endif
