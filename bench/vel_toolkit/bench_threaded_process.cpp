#include "bench_images.h"

#include "vel/image/image_threaded_process.h"

namespace {

// The same inversion kernel over whole rows, run directly, as one band-parallel
// call on our pool, or through OpenCV's parallel loop. Never inlined, so all
// three run the same machine code.
[[gnu::noinline]] void invert_rows(unsigned char* first, std::ptrdiff_t pitch, int w, int top, int end)
{
    for (int y = top; y < end; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(first + y * pitch);
        for (int x = 0; x < w; ++x)
            row[x] ^= 0x00FFFFFFu;
    }
}

template<class Run>
void measure(benchmark::State& state, bl::bench::image_size size, Run run)
{
    auto image = bl::bench::crossbreed(size.w, size.h);
    unsigned char* first = image.data_ptr();
    const std::ptrdiff_t pitch = image.bytesPerLine();
    for (auto _ : state) {
        run(first, pitch);
        benchmark::ClobberMemory();
    }
    bl::bench::report_megapixels(state, std::int64_t(size.w) * size.h);
}

void register_cases()
{
    for (bl::bench::image_size size : {bl::bench::image_size{150, 100}, bl::bench::image_size{1000, 1000}}) {
        const int w = size.w, h = size.h;
        for (int threads : bl::bench::thread_counts) {
            const auto name = [&](const char* variant) {
                return bl::bench::case_name("band_parallel_overhead", w, h, threads, variant);
            };
            bl::bench::add(name("direct"), [=](benchmark::State& s) {
                measure(s, size, [=](unsigned char* first, std::ptrdiff_t pitch) { invert_rows(first, pitch, w, 0, h); });
            }, benchmark::kMicrosecond);
#if BL_HAVE_OPENCV
            bl::bench::add(name("opencv"), [=](benchmark::State& s) {
                bl::bench::use_opencv_threads(threads);
                measure(s, size, [=](unsigned char* first, std::ptrdiff_t pitch) {
                    cv::parallel_for_(cv::Range(0, h), [=](const cv::Range& rows) {
                        invert_rows(first, pitch, w, rows.start, rows.end);
                    }, threads);
                });
            }, benchmark::kMicrosecond);
#endif
            bl::bench::add(name("ours"), [=](benchmark::State& s) {
                bl::bench::use_threads(threads);
                measure(s, size, [=](unsigned char* first, std::ptrdiff_t pitch) {
                    vel::image_threaded_process<0>(QRect(0, 0, w, h), [=](const QRect& band) {
                        invert_rows(first, pitch, w, band.top(), band.bottom() + 1);
                    }, false);
                });
            }, benchmark::kMicrosecond);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    register_cases();
    return bl::bench::run_all(argc, argv);
}
