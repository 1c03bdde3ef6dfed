// The cost of one band-parallel call: the same inversion kernel over whole
// rows as a call on our pool against OpenCV's parallel loop at the same
// thread count, in batches of calls, paired. The note gives the context
// switches per call of each side.

#include "bench_images.h"
#include "bench_paired.h"

#include "vel/image/image_threaded_process.h"

#if BL_HAVE_OPENCV
#include <opencv2/core/utility.hpp>
#endif

namespace {

// Never inlined, so both sides run the same machine code.
[[gnu::noinline]] void invert_rows(unsigned char* first, std::ptrdiff_t pitch, int w, int top, int end)
{
    for (int y = top; y < end; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(first + y * pitch);
        for (int x = 0; x < w; ++x)
            row[x] ^= 0x00FFFFFFu;
    }
}

constexpr int calls_per_sample = 200;

// Runs `call` calls_per_sample times; adds the context switches per call.
template<class Call>
void batch(Call call, double& switches)
{
    const long before = bl::bench::context_switches();
    for (int i = 0; i < calls_per_sample; ++i)
        call();
    switches = double(bl::bench::context_switches() - before) / calls_per_sample;
    benchmark::ClobberMemory();
}

void register_cases()
{
#if BL_HAVE_OPENCV
    for (const bl::bench::image_size size : {bl::bench::image_size{150, 100}, bl::bench::image_size{1000, 1000}}) {
        for (const int threads : bl::bench::thread_counts) {
            const std::string label = "band_parallel_call/" + bl::bench::size_name(size.w, size.h) + "/vs_opencv";
            bl::bench::add_paired(label, threads, 0, 15, [=] {
                auto image = std::make_shared<vel::image_unified<vel::image_crossbreed>>(
                    bl::bench::crossbreed(size.w, size.h));
                unsigned char* first = image->data_ptr();
                const std::ptrdiff_t pitch = image->bytesPerLine();
                const int w = size.w, h = size.h;
                auto switches = std::make_shared<std::pair<double, double>>();
                std::function<void()> ours = [=] {
                    bl::bench::use_threads(threads);
                    batch([&] {
                        vel::image_threaded_process<0>(QRect(0, 0, w, h), [=](const QRect& band) {
                            invert_rows(first, pitch, w, band.top(), band.bottom() + 1);
                        }, false);
                    }, switches->first);
                    char note[80];
                    std::snprintf(note, sizeof note, "waits per call: ours %.2f, OpenCV %.2f", switches->first,
                                  switches->second);
                    bl::bench::paired_note() = note;
                };
                std::function<void()> reference = [=] {
                    benchmark::DoNotOptimize(image.get());
                    cv::setNumThreads(threads);
                    batch([&] {
                        cv::parallel_for_(cv::Range(0, h), [=](const cv::Range& rows) {
                            invert_rows(first, pitch, w, rows.start, rows.end);
                        }, threads);
                    }, switches->second);
                };
                return std::make_pair(ours, reference);
            });
        }
    }
#endif
}

} // namespace

int main(int argc, char** argv)
{
    register_cases();
    return bl::bench::run_paired_all(argc, argv);
}
